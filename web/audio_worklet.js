// Plays the stretches of interleaved stereo samples that the page posts, in order; silence where
// none is queued. On "close" the sound fades out over 256 frames and the processor ends.
//
// Every few render quanta, and whenever the queue runs dry or plays again, it tells the page how
// many frames of the queue it has played by which frame of the context's clock: from that and the
// output's timestamp the page knows which of its frames is being heard.
const markFrames = 512;

class OrdinelOutput extends AudioWorkletProcessor {
  constructor() {
    super();
    this.queue = [];
    this.offset = 0;
    this.underruns = 0;
    this.played = 0;
    this.started = false;
    this.fade = -1;
    this.short = false;
    this.port.onmessage = event => {
      if (event.data === 'close') {
        this.fade = 256;
      } else {
        this.queue.push(event.data);
        this.started = true;
      }
    };
  }

  process(inputs, outputs) {
    const [left, right] = outputs[0];
    let short = false;
    for (let i = 0; i < left.length; ++i) {
      let l = 0;
      let r = 0;
      if (this.queue.length > 0) {
        const chunk = this.queue[0];
        l = chunk[this.offset];
        r = chunk[this.offset + 1];
        this.offset += 2;
        if (this.offset >= chunk.length) {
          this.queue.shift();
          this.offset = 0;
        }
        ++this.played;
      } else if (this.started && this.fade < 0) {
        short = true;
      }
      if (this.fade >= 0) {
        const gain = this.fade / 256;
        l *= gain;
        r *= gain;
        this.fade = Math.max(this.fade - 1, 0);
      }
      left[i] = l;
      if (right) {
        right[i] = r;
      }
    }
    if (short) {
      ++this.underruns;
    }
    const frame = currentFrame + left.length;
    if (this.fade === 0) {
      this.port.postMessage({closed: true, underruns: this.underruns, played: this.played, frame});
      return false;
    }
    if (short !== this.short || currentFrame % markFrames < left.length) {
      this.port.postMessage({underruns: this.underruns, played: this.played, frame});
    }
    this.short = short;
    return true;
  }
}

registerProcessor('ordinel-output', OrdinelOutput);
