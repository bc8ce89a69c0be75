// The page around the program: the start screen that waits for a click, a tap or Enter (browsers
// let a page sound only after one) while the downloads (loading.js) come in, then the program's
// runs, with the screen (screen.js), the player's controls (player.js) and the sound's output
// (audio_output.js) as the services its web host asks of the page. A download that fails ends in
// the demo playing in silence with one line that says so, or, where the program itself cannot
// load, in a message that says what to do.
//
// index.html?scene=N starts the demo at its Nth scene. For tests and the curious:
// ?effect=NAME&tick=MS&frame=K&seed=S shows one still and sets body.dataset.ready;
// ?clock=virtual&seed=S runs the demo on a virtual clock; ?sound=0 runs it silent;
// ?capture=SECONDS keeps the first seconds that the audio output is given, and ?music=SECONDS
// renders the tune's first seconds without the output, for comparing the two. The program checks
// the address before anything runs; what it refuses is said on the page.
import {createAudioOutput} from './audio_output.js';
import {giveSound, LoadFailure, loadProgram, loadSound, Progress, readManifest} from './loading.js';
import {createPlayer} from './player.js';
import {createScreen} from './screen.js';

const params = new URLSearchParams(location.search);
const scenes = 5;
const sceneSeconds = 17;

// What tests and the curious can read: when the first frame came, how many there were, how many
// reached the canvas, the audio worklet's counts, the hash of the picture at the presents asked
// for with ?hash=, and for every scene begun, the milliseconds of the picture and of the music
// heard since the music started (-1 without music).
const stats = {
  clickAt: 0, firstFrameAt: 0, presents: 0, drawn: 0, underruns: 0, audioFramesPlayed: 0,
  audioFramesGiven: 0, audioClosed: false, exitStatus: null, hashes: {}, sampleRate: 0,
  notice: '', failure: '', runs: 0, scenes: [],
};
window.ordinelStats = stats;

// The services the program's web host asks for, filled in once the address is checked.
const page = {
  sceneStarted(scene, picture, music) {
    stats.scenes.push({run: stats.runs, scene, picture, music: music < 0 ? -1 : music});
  },
};
const progress = new Progress(document.getElementById('left'), document.getElementById('progress'));
// Only a page asked to be silent in so many words leaves the sound unloaded.
const silent = params.get('sound') === '0';

function programEnded() {
  return new Promise(resolve => {
    page.ended = status => {
      stats.exitStatus = status;
      resolve(status);
    };
  });
}

// One line over the demo that says why it plays in silence.
function notice(text) {
  const line = document.getElementById('notice');
  line.textContent = text;
  line.hidden = false;
  stats.notice = text;
}

// The start screen says what went wrong and what to do; nothing more happens.
function fail(error) {
  const message =
      `The demo could not be loaded (${error instanceof LoadFailure ? error.message : error}). ` +
      'Reload the page to try again; if that fails too, the site is missing some of its files.';
  const hint = document.getElementById('hint');
  hint.textContent = message;
  hint.setAttribute('role', 'alert');
  document.getElementById('progress').hidden = true;
  document.getElementById('left').hidden = true;
  document.getElementById('play').hidden = true;
  document.getElementById('start').hidden = false;
  document.body.dataset.failed = '1';
  stats.failure = message;
}

async function prepare() {
  const manifest = await readManifest();
  return {manifest, program: loadProgram(manifest, progress, page)};
}

// The address as the program reads it, with the page's services made for what it asks; null,
// with the reason on the page, where it is refused.
async function checkAddress(program) {
  const module = await program;
  const query = JSON.parse(
      module.ccall('ordinel_page_query', 'string', ['string'], [location.search]));
  if (query.refusal) {
    for (const overlay of document.querySelectorAll('.overlay')) {
      overlay.hidden = true;
    }
    document.getElementById('reason').textContent = query.refusal;
    document.getElementById('refused').hidden = false;
    document.body.dataset.refused = '1';
    return null;
  }
  const output = createAudioOutput(query, stats);
  Object.assign(page, createScreen(query, stats), output.services);
  return {module, query, output};
}

async function runStill() {
  const {program} = await prepare();
  const checked = await checkAddress(program);
  if (!checked) {
    return;
  }
  const {module, query} = checked;
  const finished = programEnded();
  module.callMain(['--still', query.effect, String(query.tick), String(query.frame),
                   String(query.seed)]);
  await finished;
  document.body.dataset.ready = '1';
}

async function runMusic() {
  const {manifest, program} = await prepare();
  const sound = loadSound(manifest, progress);
  const checked = await checkAddress(program);
  if (!checked) {
    return;
  }
  const {module, query} = checked;
  const loaded = await sound;
  if (loaded) {
    giveSound(module, loaded);
  }
  const finished = programEnded();
  module.callMain(['--music', String(query.musicSeconds)]);
  await finished;
  document.body.dataset.ready = '1';
}

// Resolves with the scene asked for (0: as the address says) at a click or a tap on the start
// screen, Enter or Space on its button, or a scene's key.
function startAsked() {
  const start = document.getElementById('start');
  const button = document.getElementById('play');
  const touch = matchMedia('(hover: none) and (pointer: coarse)').matches;
  document.getElementById('hint').textContent =
      touch ? 'tap to start' : 'click or press Enter to start';
  start.hidden = false;
  button.focus();
  return new Promise(resolve => {
    function asked(scene) {
      start.removeEventListener('click', clicked);
      removeEventListener('keydown', key);
      resolve(scene);
    }
    const clicked = () => asked(0);
    const key = event => {
      if (/^[1-9]$/.test(event.key) && Number(event.key) <= scenes && !event.repeat) {
        asked(Number(event.key));
      }
    };
    start.addEventListener('click', clicked);
    addEventListener('keydown', key);
  });
}

async function runDemo() {
  const asked = startAsked();
  const {manifest, program} = await prepare();
  // A program that cannot load says so at once, not after the click.
  program.catch(fail);
  const sound = silent ? Promise.resolve(null)
                       : loadSound(manifest, progress).catch(error => ({failure: error}));
  const checking = checkAddress(program);
  // An address refused before the click ends it here.
  const refused = checking.then(checked => checked ? new Promise(() => {}) : null, () => null);
  const scene = await Promise.race([asked, refused]);
  if (scene === null) {
    return;
  }
  stats.clickAt = performance.now();
  document.getElementById('hint').textContent = 'loading';
  document.getElementById('play').hidden = true;
  const checked = await checking;
  if (!checked) {
    return;
  }
  const {module, query, output} = checked;
  // The output is opened inside the click that asked for it, which is what lets it sound.
  const opened = output.start();
  const [loaded, playing] = await Promise.all([sound, opened]);
  if (loaded && loaded.failure) {
    notice(`The sound could not be loaded (${loaded.failure.message}); the demo plays in silence.`);
  } else if (!silent && !loaded) {
    notice('This copy of the demo has no SoundFont; it plays in silence.');
  } else if (loaded && !playing) {
    notice('No sound output is available; the demo plays in silence.');
  } else if (loaded) {
    giveSound(module, loaded);
  }

  const player = createPlayer({output, scenes, sceneSeconds});
  const again = document.getElementById('again');
  let next = 0;  // the scene that the run ending now gives way to
  player.onScene(chosen => {
    next = chosen;
    player.end();
  });

  async function play(chosen) {
    document.getElementById('start').hidden = true;
    document.getElementById('end').hidden = true;
    document.body.dataset.ended = '';
    document.body.dataset.started = '1';
    const finished = programEnded();
    ++stats.runs;
    player.playing(module, chosen);
    module.callMain(query.virtualClock ? ['--virtual', String(query.seed)]
                                       : chosen > 1 ? ['--scene', String(chosen)] : []);
    await finished;
    player.playing(null);
    if (next > 0) {
      const following = next;
      next = 0;
      // The new run starts once the old one's call has returned, with an output of its own.
      setTimeout(() => {
        output.start().then(() => play(following));
      });
      return;
    }
    page.showEnd();
    again.focus();
  }
  again.addEventListener('click', () => {
    output.start().then(() => play(1));
  });
  play(scene > 0 ? scene : query.scene);
}

// From a file, the page has said what to do instead (index.html).
const run = params.has('effect') ? runStill : params.has('music') ? runMusic : runDemo;
if (location.protocol !== 'file:') {
  run().catch(fail);
}
