// What the page downloads before the demo can play: the program's WebAssembly and its data
// package, the FluidSynth module and the SoundFont. make web packs each with gzip, since many
// static servers send files as they are, and files.json names them with their sizes; the page
// unpacks them with the browser's DecompressionStream and shows on the start screen how much is
// left to load. A failed download rejects with a LoadFailure that says what went wrong.

import {unpackSoundFont} from './soundfont_unpack.js';

export class LoadFailure extends Error {}

// The bytes still to come over all the downloads, and the time they will take at the rate seen.
export class Progress {
  constructor(element, bar) {
    this.element = element;
    this.bar = bar;
    this.expected = 0;
    this.received = 0;
    this.firstByteAt = 0;
    this.shownAt = 0;
  }

  expect(bytes) {
    this.expected += bytes;
    this.show(true);
  }

  add(bytes) {
    if (this.firstByteAt === 0) {
      this.firstByteAt = performance.now();
    }
    this.received += bytes;
    this.show(false);
  }

  // At most a few times a second, and whenever the figure to come changes by a whole file.
  show(now) {
    const time = performance.now();
    if (!now && time - this.shownAt < 200 && this.received < this.expected) {
      return;
    }
    this.shownAt = time;
    const left = Math.max(0, this.expected - this.received);
    this.bar.value = this.expected > 0 ? Math.min(1, this.received / this.expected) : 0;
    if (left === 0) {
      this.element.textContent = '';
      return;
    }
    const megabytes = (left / 1e6).toFixed(1);
    // The rate once a fair part has come, so that the first round trips do not count for long.
    const rate = this.received / Math.max(1, time - this.firstByteAt);  // bytes a millisecond
    const seconds = this.received > 250000 ? Math.ceil(left / rate / 1000) : 0;
    this.element.textContent =
        `${megabytes} MB left to load` + (seconds > 0 ? `, about ${seconds} s` : '');
  }
}

function describe(error) {
  return error instanceof LoadFailure ? error.message : String(error && error.message || error);
}

// The list of the packed files, with their sizes.
export async function readManifest() {
  let response;
  try {
    response = await fetch('files.json', {cache: 'no-cache'});
  } catch (error) {
    throw new LoadFailure('files.json could not be fetched');
  }
  if (!response.ok) {
    throw new LoadFailure(`files.json: the server answered ${response.status}`);
  }
  try {
    return await response.json();
  } catch (error) {
    throw new LoadFailure('files.json is damaged');
  }
}

async function readAll(stream, progress) {
  const reader = stream.getReader();
  const parts = [];
  let length = 0;
  for (;;) {
    const {done, value} = await reader.read();
    if (done) {
      break;
    }
    parts.push(value);
    length += value.length;
    if (progress) {
      progress.add(value.length);
    }
  }
  const bytes = new Uint8Array(length);
  let at = 0;
  for (const part of parts) {
    bytes.set(part, at);
    at += part.length;
  }
  return bytes;
}

// One packed file, unpacked. A server that sends it with Content-Encoding has had the browser
// unpack it already: what arrives then no longer starts with gzip's magic number.
export async function fetchPacked(entry, progress) {
  const {name, bytes: size} = entry;
  progress.expect(size);
  let packed;
  try {
    const response = await fetch(name);
    if (!response.ok) {
      throw new LoadFailure(`${name}: the server answered ${response.status}`);
    }
    packed = await readAll(response.body, progress);
  } catch (error) {
    throw error instanceof LoadFailure ? error : new LoadFailure(`${name}: the download broke off`);
  }
  if (packed.length < 2 || packed[0] !== 0x1f || packed[1] !== 0x8b) {
    return packed;
  }
  if (typeof DecompressionStream === 'undefined') {
    throw new LoadFailure('this browser cannot unpack the files; a current Firefox, Chromium ' +
                          'or Safari can');
  }
  try {
    return await readAll(new Blob([packed]).stream().pipeThrough(new DecompressionStream('gzip')));
  } catch (error) {
    throw new LoadFailure(`${name} is damaged or cut short`);
  }
}

export function loadScript(source) {
  return new Promise((resolve, reject) => {
    const script = document.createElement('script');
    script.src = source;
    script.onload = resolve;
    script.onerror = () => reject(new LoadFailure(`${source} could not be loaded`));
    document.head.append(script);
  });
}

// The program, started with its WebAssembly and its data package already unpacked.
export async function loadProgram(manifest, progress, page) {
  const [wasm, data] = await Promise.all(
      [fetchPacked(manifest.wasm, progress), fetchPacked(manifest.data, progress),
       loadScript('ordinel.js')]);
  try {
    return await createOrdinel({
      ordinelPage: page, print() {}, printErr() {}, wasmBinary: wasm,
      getPreloadedPackage: () => data.buffer,
    });
  } catch (error) {
    throw new LoadFailure(`${manifest.wasm.name} does not run: ${describe(error)}`);
  }
}

// The FluidSynth module keeps the page's global Module name for itself; it comes as the text of
// a script, run from an object URL.
async function startSynthesiser(source) {
  const url = URL.createObjectURL(new Blob([source], {type: 'text/javascript'}));
  const ready = new Promise((resolve, reject) => {
    window.Module = {onRuntimeInitialized: resolve, onAbort: reject, print() {}, printErr() {}};
  });
  try {
    await loadScript(url);
    await ready;
  } catch (error) {
    throw new LoadFailure('the synthesiser does not run');
  } finally {
    URL.revokeObjectURL(url);
  }
  const fluid = window.Module;
  // FluidSynth reports missing instruments on the console; the program says nothing about its
  // music.
  for (let level = 0; level < 5; ++level) {
    fluid._fluid_set_log_function(level, 0, 0);
  }
  return fluid;
}

// The synthesiser and the SoundFont, or null where the site has no SoundFont. The SoundFont's
// samples are Ogg Vorbis: the browser decodes them for the small module that reads SoundFont 2,
// and where it cannot, the larger module that decodes them itself is fetched instead.
export async function loadSound(manifest, progress) {
  if (!manifest.soundFont) {
    return null;
  }
  const [compressed, source] = await Promise.all(
      [fetchPacked(manifest.soundFont, progress), fetchPacked(manifest.synthesiser, progress)]);
  let soundFont;
  try {
    soundFont = await unpackSoundFont(compressed);
  } catch (error) {
    const decoding = await fetchPacked(manifest.decodingSynthesiser, progress);
    return {soundFont: compressed, fluid: await startSynthesiser(decoding)};
  }
  return {soundFont, fluid: await startSynthesiser(source)};
}

// The SoundFont goes where the program looks for one, and the synthesiser beside the program.
const soundFontPath = '/usr/share/sounds/sf2/default-GM.sf2';
export function giveSound(module, sound) {
  module.ordinelFluid = sound.fluid;
  module.FS.mkdirTree(soundFontPath.substring(0, soundFontPath.lastIndexOf('/')));
  module.FS.writeFile(soundFontPath, sound.soundFont);
}
