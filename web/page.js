// The page around the program: the start screen that waits for a click (browsers let a page
// sound only after one) while the SoundFont loads, the canvas scaled by whole numbers, the
// fullscreen button, the end screen, and the services the program's web host asks of the page.
//
// index.html?effect=NAME&tick=MS&frame=K&seed=S shows one still and sets body.dataset.ready;
// ?clock=virtual&seed=S runs the demo on a virtual clock; ?sound=0 runs it silent;
// ?capture=SECONDS keeps the first seconds that the audio output is given, and ?music=SECONDS
// renders the tune's first seconds without the output, for comparing the two.
'use strict';

(() => {
  const params = new URLSearchParams(location.search);
  const canvas = document.getElementById('screen');
  const context2d = canvas.getContext('2d');
  const soundFontPath = '/usr/share/sounds/sf2/default-GM.sf2';
  const audioLead = 0.15;

  // What tests and the curious can read: when the first frame came, how many there were, the
  // audio worklet's counts, and the hash of the picture at the presents asked for with ?hash=.
  const stats = {
    clickAt: 0, firstFrameAt: 0, presents: 0, underruns: 0, audioFramesPlayed: 0,
    audioClosed: false, exitStatus: null, hashes: {}, sampleRate: 0,
  };
  window.ordinelStats = stats;
  // Interleaved stereo: what the output was given (?capture) or the offline render (?music).
  const captureFrames = Number(params.get('capture') || params.get('music') || 0) * 44100;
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
  // ?timing=1 keeps the time of every present, for measuring a frame's cost.
  const timing = params.get('timing') === '1' ? [] : null;
  window.ordinelTiming = timing;
  const hashAt = new Set((params.get('hash') || '').split(',').filter(x => x).map(Number));

  // Whole-number scaling in device pixels, so that every program pixel stays square and sharp.
  function fit() {
    const ratio = window.devicePixelRatio || 1;
    const scale = Math.max(1, Math.floor(Math.min(innerWidth * ratio / 640,
                                                  innerHeight * ratio / 400)));
    canvas.style.width = (640 * scale / ratio) + 'px';
    canvas.style.height = (400 * scale / ratio) + 'px';
  }
  addEventListener('resize', fit);
  matchMedia(`(resolution: ${window.devicePixelRatio || 1}dppx)`).addEventListener('change', fit);
  fit();

  document.getElementById('fullscreen').addEventListener('click', event => {
    event.stopPropagation();
    if (document.fullscreenElement) {
      document.exitFullscreen();
    } else {
      document.documentElement.requestFullscreen().catch(() => {});
    }
  });
  document.getElementById('again').addEventListener('click', () => location.reload());

  let image = null;
  let dirty = false;
  function draw() {
    if (dirty) {
      context2d.putImageData(image, 0, 0);
      dirty = false;
    }
    requestAnimationFrame(draw);
  }
  requestAnimationFrame(draw);

  function fnv1a(bytes) {
    let hash = 0x811c9dc5;
    for (let i = 0; i < bytes.length; ++i) {
      hash = Math.imul(hash ^ bytes[i], 0x01000193) >>> 0;
    }
    return hash.toString(16).padStart(8, '0');
  }

  let audio = null;  // {context, node, rate, startTime, posted}

  const page = {
    picture(view, width, height, now) {
      if (!image || image.width !== width || image.height !== height) {
        image = new ImageData(width, height);
      }
      image.data.set(view);
      dirty = true;
      if (now) {
        context2d.putImageData(image, 0, 0);
        dirty = false;
        return;
      }
      ++stats.presents;
      if (timing) {
        timing.push(performance.now());
      }
      if (stats.presents === 1) {
        stats.firstFrameAt = performance.now();
      }
      if (hashAt.has(stats.presents)) {
        stats.hashes[stats.presents] = fnv1a(view);
      }
    },
    // A still stays on the canvas after its run has closed the window.
    window(open) {
      if (open || !params.has('effect')) {
        canvas.hidden = !open;
      }
    },
    messageBox(caption, text) {
      return new Promise(resolve => {
        const overlay = document.createElement('div');
        overlay.className = 'overlay';
        overlay.setAttribute('role', 'alertdialog');
        const box = document.createElement('div');
        box.className = 'box';
        const title = document.createElement('h2');
        title.textContent = caption;
        const body = document.createElement('p');
        body.textContent = text;
        const ok = document.createElement('button');
        ok.type = 'button';
        ok.textContent = 'OK';
        ok.addEventListener('click', () => {
          overlay.remove();
          resolve(true);
        });
        box.append(title, body, ok);
        overlay.append(box);
        document.body.append(overlay);
        ok.focus();
      });
    },
    ended(status) {
      stats.exitStatus = status;
      if (!params.has('effect')) {
        document.getElementById('end').hidden = false;
      }
      document.body.dataset.ended = '1';
    },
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
    audioWanted() {
      if (!audio || audio.closed) {
        return 0;
      }
      const due = (audio.context.currentTime - audio.startTime + audioLead) * audio.rate;
      return Math.max(0, Math.floor(due - audio.posted));
    },
    playAudio(samples) {
      if (audio && !audio.closed) {
        keep(samples);
        audio.posted += samples.length / 2;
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

  function loadScript(source) {
    return new Promise((resolve, reject) => {
      const script = document.createElement('script');
      script.src = source;
      script.onload = resolve;
      script.onerror = () => reject(new Error('cannot load ' + source));
      document.head.append(script);
    });
  }

  // The SoundFont with a progress bar; null where the site has none.
  async function fetchSoundFont(progress) {
    let response;
    let total = 0;
    try {
      const manifest = await (await fetch('soundfont.json')).json();
      if (!manifest.file) {
        progress.hidden = true;
        return null;
      }
      total = manifest.bytes || 0;
      response = await fetch(manifest.file);
    } catch (error) {
      return null;
    }
    if (!response.ok || !response.body) {
      return null;
    }
    const reader = response.body.getReader();
    const parts = [];
    let received = 0;
    for (;;) {
      const {done, value} = await reader.read();
      if (done) {
        break;
      }
      parts.push(value);
      received += value.length;
      if (total > 0) {
        progress.value = received / total;
      }
    }
    progress.value = 1;
    const bytes = new Uint8Array(received);
    let at = 0;
    for (const part of parts) {
      bytes.set(part, at);
      at += part.length;
    }
    return bytes;
  }

  // The FluidSynth module keeps the page's global Module name for itself.
  async function loadSynthesiser() {
    const ready = new Promise(resolve => {
      window.Module = {onRuntimeInitialized: resolve, print() {}, printErr() {}};
    });
    await loadScript('libfluidsynth.js');
    await ready;
    const fluid = window.Module;
    // FluidSynth reports missing instruments on the console; the program says nothing about its
    // music.
    for (let level = 0; level < 5; ++level) {
      fluid._fluid_set_log_function(level, 0, 0);
    }
    return fluid;
  }

  // Made inside the click, which is what lets it sound.
  async function openOutput() {
    if (params.get('sound') === '0' || typeof AudioWorkletNode === 'undefined') {
      return null;
    }
    try {
      const context = new AudioContext({sampleRate: 44100});
      await context.audioWorklet.addModule('audio_worklet.js');
      const node = new AudioWorkletNode(context, 'ordinel-output', {outputChannelCount: [2]});
      node.connect(context.destination);
      node.port.onmessage = event => {
        stats.underruns = event.data.underruns;
        stats.audioFramesPlayed = event.data.played;
        if (event.data.closed) {
          stats.audioClosed = true;
          console.log('ordinel: audio closed');
          context.close();
        }
      };
      await context.resume();
      return {context, node, rate: context.sampleRate, startTime: 0, posted: 0, closed: false};
    } catch (error) {
      return null;
    }
  }

  const program = createOrdinel({ordinelPage: page, print() {}, printErr() {}});

  async function runStill() {
    const module = await program;
    const args = ['--still', params.get('effect'), params.get('tick') || '0',
                  params.get('frame') || '0', params.get('seed') || '1'];
    const finished = new Promise(resolve => {
      page.ended = status => {
        stats.exitStatus = status;
        resolve();
      };
    });
    module.callMain(args);
    await finished;
    document.body.dataset.ready = '1';
  }

  // The SoundFont goes where the program looks for one, and the synthesiser beside the program.
  function giveSound(module, bytes, fluid) {
    module.ordinelFluid = fluid;
    module.FS.mkdirTree(soundFontPath.substring(0, soundFontPath.lastIndexOf('/')));
    module.FS.writeFile(soundFontPath, bytes);
  }

  async function runMusic() {
    const [module, bytes, fluid] = await Promise.all(
        [program, fetchSoundFont(document.getElementById('progress')), loadSynthesiser()]);
    if (bytes) {
      giveSound(module, bytes, fluid);
    }
    const finished = new Promise(resolve => {
      page.ended = status => {
        stats.exitStatus = status;
        resolve();
      };
    });
    module.callMain(['--music', params.get('music')]);
    await finished;
    document.body.dataset.ready = '1';
  }

  async function runDemo() {
    const start = document.getElementById('start');
    const progress = document.getElementById('progress');
    start.hidden = false;
    const soundFont = params.get('sound') === '0' ? Promise.resolve(null)
                                                  : fetchSoundFont(progress);
    const synthesiser = params.get('sound') === '0' ? Promise.resolve(null)
                                                    : loadSynthesiser().catch(() => null);
    await new Promise(resolve => start.addEventListener('click', resolve, {once: true}));
    stats.clickAt = performance.now();
    document.getElementById('hint').textContent = 'loading';
    const output = openOutput();
    const [module, bytes, fluid] = await Promise.all([program, soundFont, synthesiser]);
    audio = await output;
    if (bytes && fluid && audio) {
      giveSound(module, bytes, fluid);
    }
    start.hidden = true;
    document.body.dataset.started = '1';
    module.callMain(params.get('clock') === 'virtual' ? ['--virtual', params.get('seed') || '1'] : []);
  }

  const run = params.has('effect') ? runStill : params.has('music') ? runMusic : runDemo;
  run().catch(error => {
    console.error(error);
  });
})();
