// What the page fetches besides the program: the SoundFont, with its progress on the start
// screen, and the FluidSynth module that plays it.

export function loadScript(source) {
  return new Promise((resolve, reject) => {
    const script = document.createElement('script');
    script.src = source;
    script.onload = resolve;
    script.onerror = () => reject(new Error('cannot load ' + source));
    document.head.append(script);
  });
}

// The SoundFont with a progress bar; null where the site has none.
export async function fetchSoundFont(progress) {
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
export async function loadSynthesiser() {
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

// The SoundFont goes where the program looks for one, and the synthesiser beside the program.
const soundFontPath = '/usr/share/sounds/sf2/default-GM.sf2';
export function giveSound(module, bytes, fluid) {
  module.ordinelFluid = fluid;
  module.FS.mkdirTree(soundFontPath.substring(0, soundFontPath.lastIndexOf('/')));
  module.FS.writeFile(soundFontPath, bytes);
}
