// The page around the program: the start screen that waits for a click (browsers let a page
// sound only after one) while the downloads (loading.js) come in, then the program's run, with
// the screen (screen.js) and the sound's output (audio_output.js) as the services its web host
// asks of the page. A download that fails ends in the demo playing in silence with one line that
// says so, or, where the program itself cannot load, in a message that says what to do.
//
// index.html?effect=NAME&tick=MS&frame=K&seed=S shows one still and sets body.dataset.ready;
// ?clock=virtual&seed=S runs the demo on a virtual clock; ?sound=0 runs it silent;
// ?capture=SECONDS keeps the first seconds that the audio output is given, and ?music=SECONDS
// renders the tune's first seconds without the output, for comparing the two.
import {createAudioOutput} from './audio_output.js';
import {giveSound, LoadFailure, loadProgram, loadSound, Progress, readManifest} from './loading.js';
import {createScreen} from './screen.js';

const params = new URLSearchParams(location.search);

// What tests and the curious can read: when the first frame came, how many there were, the
// audio worklet's counts, and the hash of the picture at the presents asked for with ?hash=.
const stats = {
  clickAt: 0, firstFrameAt: 0, presents: 0, underruns: 0, audioFramesPlayed: 0,
  audioClosed: false, exitStatus: null, hashes: {}, sampleRate: 0, notice: '', failure: '',
};
window.ordinelStats = stats;

const output = createAudioOutput(params, stats);
const page = {...createScreen(params, stats), ...output.services};
const progress = new Progress(document.getElementById('left'), document.getElementById('progress'));
const silent = params.get('sound') === '0';

function programEnded() {
  return new Promise(resolve => {
    page.ended = status => {
      stats.exitStatus = status;
      resolve();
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
  document.getElementById('start').hidden = false;
  document.body.dataset.failed = '1';
  stats.failure = message;
}

async function prepare() {
  const manifest = await readManifest();
  return {manifest, program: loadProgram(manifest, progress, page)};
}

async function runStill() {
  const {program} = await prepare();
  const module = await program;
  const args = ['--still', params.get('effect'), params.get('tick') || '0',
                params.get('frame') || '0', params.get('seed') || '1'];
  const finished = programEnded();
  module.callMain(args);
  await finished;
  document.body.dataset.ready = '1';
}

async function runMusic() {
  const {manifest, program} = await prepare();
  const [module, sound] = await Promise.all([program, loadSound(manifest, progress)]);
  if (sound) {
    giveSound(module, sound);
  }
  const finished = programEnded();
  module.callMain(['--music', params.get('music')]);
  await finished;
  document.body.dataset.ready = '1';
}

async function runDemo() {
  const start = document.getElementById('start');
  start.hidden = false;
  const clicked = new Promise(resolve => start.addEventListener('click', resolve, {once: true}));
  const {manifest, program} = await prepare();
  // A program that cannot load says so at once, not after the click.
  program.catch(fail);
  const sound = silent ? Promise.resolve(null)
                       : loadSound(manifest, progress).catch(error => ({failure: error}));
  await clicked;
  stats.clickAt = performance.now();
  document.getElementById('hint').textContent = 'loading';
  const opened = output.start();
  const module = await program;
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
  start.hidden = true;
  document.body.dataset.started = '1';
  module.callMain(params.get('clock') === 'virtual' ? ['--virtual', params.get('seed') || '1'] : []);
}

// From a file, the page has said what to do instead (index.html).
const run = params.has('effect') ? runStill : params.has('music') ? runMusic : runDemo;
if (location.protocol !== 'file:') {
  run().catch(fail);
}
