// The page around the program: the start screen that waits for a click (browsers let a page
// sound only after one) while the SoundFont loads, then the program's run, with the screen
// (screen.js), the sound's output (audio_output.js) and the downloads (loading.js) as the
// services its web host asks of the page.
//
// index.html?effect=NAME&tick=MS&frame=K&seed=S shows one still and sets body.dataset.ready;
// ?clock=virtual&seed=S runs the demo on a virtual clock; ?sound=0 runs it silent;
// ?capture=SECONDS keeps the first seconds that the audio output is given, and ?music=SECONDS
// renders the tune's first seconds without the output, for comparing the two.
import {createAudioOutput} from './audio_output.js';
import {fetchSoundFont, giveSound, loadSynthesiser} from './loading.js';
import {createScreen} from './screen.js';

const params = new URLSearchParams(location.search);

// What tests and the curious can read: when the first frame came, how many there were, the
// audio worklet's counts, and the hash of the picture at the presents asked for with ?hash=.
const stats = {
  clickAt: 0, firstFrameAt: 0, presents: 0, underruns: 0, audioFramesPlayed: 0,
  audioClosed: false, exitStatus: null, hashes: {}, sampleRate: 0,
};
window.ordinelStats = stats;

const output = createAudioOutput(params, stats);
const page = {...createScreen(params, stats), ...output.services};
const program = createOrdinel({ordinelPage: page, print() {}, printErr() {}});

function programEnded() {
  return new Promise(resolve => {
    page.ended = status => {
      stats.exitStatus = status;
      resolve();
    };
  });
}

async function runStill() {
  const module = await program;
  const args = ['--still', params.get('effect'), params.get('tick') || '0',
                params.get('frame') || '0', params.get('seed') || '1'];
  const finished = programEnded();
  module.callMain(args);
  await finished;
  document.body.dataset.ready = '1';
}

async function runMusic() {
  const [module, bytes, fluid] = await Promise.all(
      [program, fetchSoundFont(document.getElementById('progress')), loadSynthesiser()]);
  if (bytes) {
    giveSound(module, bytes, fluid);
  }
  const finished = programEnded();
  module.callMain(['--music', params.get('music')]);
  await finished;
  document.body.dataset.ready = '1';
}

async function runDemo() {
  const start = document.getElementById('start');
  const progress = document.getElementById('progress');
  start.hidden = false;
  const silent = params.get('sound') === '0';
  const soundFont = silent ? Promise.resolve(null) : fetchSoundFont(progress);
  const synthesiser = silent ? Promise.resolve(null) : loadSynthesiser().catch(() => null);
  await new Promise(resolve => start.addEventListener('click', resolve, {once: true}));
  stats.clickAt = performance.now();
  document.getElementById('hint').textContent = 'loading';
  const opened = output.start();
  const [module, bytes, fluid] = await Promise.all([program, soundFont, synthesiser]);
  if (bytes && fluid && await opened) {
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
