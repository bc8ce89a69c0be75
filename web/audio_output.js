// The sound's way out: an AudioWorklet fed the program's samples a little ahead of the output's
// clock, and what the tests read of it (?capture and ?music keep the samples given).
const audioLead = 0.15;
// Where there is no output device, some browsers never settle the context's resume.
const openTimeout = 2000;
// A context may count as running a good while before its device asks for sound (over a second
// with PulseAudio); the program waits that long at most for it.
const deviceTimeout = 3000;
// What was given and not heard after a second, the output has stopped playing.
const lostSeconds = 1;

export function createAudioOutput(query, stats) {
  // Interleaved stereo: what the output was given (?capture) or the offline render (?music).
  const captureFrames = (query.captureSeconds || query.musicSeconds) * 44100;
  const captured = {samples: new Float32Array(2 * captureFrames), frames: 0};
  function keep(samples) {
    const room = captured.samples.length - 2 * captured.frames;
    const part = samples.subarray(0, Math.min(room, samples.length));
    captured.samples.set(part, 2 * captured.frames);
    captured.frames += part.length / 2;
  }
  window.ordinelCaptured = () => {
    const bytes = new Uint8Array(captured.samples.buffer, 0, 8 * captured.frames);
    let text = '';
    for (let i = 0; i < bytes.length; i += 0x8000) {
      text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    }
    return btoa(text);
  };

  // mark: the worklet's last word, that by the context's frame it had played so many frames.
  let audio = null;  // {context, node, gain, rate, startTime, posted, closed, mark}
  let muted = false;

  // Made inside the click, which is what lets it sound. Null where there is no output, or none
  // within the time allowed: the context is closed then, which ends a resume still waiting.
  async function open() {
    if (!query.sound || typeof AudioWorkletNode === 'undefined') {
      return null;
    }
    let context;
    try {
      context = new AudioContext({sampleRate: 44100});
    } catch (error) {
      return null;
    }
    const late = new Promise(resolve => setTimeout(resolve, openTimeout, null));
    const output = await Promise.race([connect(context), late]);
    if (!output) {
      context.close().catch(() => {});
      return null;
    }
    await deviceStarted(context);
    return output;
  }

  // The picture keeps to the music heard, so a program started before the device would show its
  // first frame standing still until the sound began.
  async function deviceStarted(context) {
    const until = performance.now() + deviceTimeout;
    while (context.currentTime === 0 && performance.now() < until) {
      await new Promise(resolve => setTimeout(resolve, 10));
    }
  }

  async function connect(context) {
    try {
      await context.audioWorklet.addModule('audio_worklet.js');
      const node = new AudioWorkletNode(context, 'ordinel-output', {outputChannelCount: [2]});
      const gain = new GainNode(context, {gain: muted ? 0 : 1});
      node.connect(gain).connect(context.destination);
      node.port.onmessage = event => {
        stats.underruns = event.data.underruns;
        stats.audioFramesPlayed = event.data.played;
        if (audio && audio.node === node) {
          audio.mark = {frame: event.data.frame, played: event.data.played};
        }
        if (event.data.closed) {
          stats.audioClosed = true;
          console.log('ordinel: audio closed');
          context.close().catch(() => {});
        }
      };
      await context.resume();
      return {context, node, gain, rate: context.sampleRate, startTime: 0, posted: 0, closed: false,
              mark: null};
    } catch (error) {
      return null;
    }
  }

  // The frames given that the worklet has played by a frame of the context's clock: its last mark
  // carried forward at the context's rate, never past what it was given (when the page was kept
  // from its turn, the queue ran dry where the frames given end).
  function playedBy(frame) {
    const {mark} = audio;
    return Math.min(audio.posted, Math.max(0, mark.played + frame - mark.frame));
  }

  // The services the program's web host asks of the page for its sound.
  const services = {
    openAudio(wanted) {
      if (!audio) {
        return 0;
      }
      stats.sampleRate = audio.rate;
      return audio.rate;
    },
    startAudio() {
      if (audio) {
        audio.startTime = audio.context.currentTime;
        audio.posted = 0;
      }
    },
    // Its lead counts from what the worklet has played, so that the queue comes back to it after
    // running dry.
    audioWanted() {
      if (!audio || audio.closed) {
        return 0;
      }
      const {context, rate} = audio;
      const played = audio.mark ? playedBy(context.currentTime * rate)
                                : (context.currentTime - audio.startTime) * rate;
      return Math.max(0, Math.floor(played + audioLead * rate - audio.posted));
    },
    // The frames given that have been heard by the page's time now (ms), -1 where that is not
    // known: no output running, or one that does not play what it is given.
    audioHeard(now) {
      if (!audio || audio.closed || audio.context.state !== 'running') {
        return -1;
      }
      const {context, rate} = audio;
      if (!audio.mark) {
        return 0;
      }
      // Some engines give the timestamp on a clock of their own, ahead of the page's, and some
      // leave out the output's latency from it; what is heard is that far behind what the
      // context has rendered at least.
      const stamp = context.getOutputTimestamp ? context.getOutputTimestamp() : null;
      const rendered = context.currentTime - (context.outputLatency || 0);
      const heard = stamp && stamp.performanceTime > 0 && stamp.performanceTime <= now + 50
          ? Math.min(rendered, stamp.contextTime + (now - stamp.performanceTime) / 1000)
          : rendered - (context.baseLatency || 0);
      const frames = playedBy(heard * rate);
      return audio.posted - frames > lostSeconds * rate ? -1 : frames;
    },
    playAudio(samples) {
      if (audio && !audio.closed) {
        keep(samples);
        audio.posted += samples.length / 2;
        stats.audioFramesGiven += samples.length / 2;
        audio.node.port.postMessage(samples, [samples.buffer]);
      }
    },
    offlineAudio(samples) {
      keep(samples);
    },
    closeAudio() {
      if (audio && !audio.closed) {
        audio.closed = true;
        audio.node.port.postMessage('close');
      }
    },
  };

  return {
    services,
    // Opens the output; the program finds it when it asks for its sound. Each run has one.
    async start() {
      audio = await open();
      return audio !== null;
    },
    // The sound goes on being made while muted, so that it comes back in step.
    setMuted(mute) {
      muted = mute;
      if (audio) {
        audio.gain.gain.value = mute ? 0 : 1;
      }
    },
  };
}
