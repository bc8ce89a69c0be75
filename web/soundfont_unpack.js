// A SoundFont 3 made a SoundFont 2 again with the browser's own Ogg Vorbis decoder, for the
// FluidSynth module that reads SoundFont 2 only: each sample's stream is decoded at its own rate,
// its points written as 16-bit words with the 46 points of silence that players expect after
// every sample, and its offsets and loop points made points of the sample data again. Rejects
// where the browser cannot decode the streams, or the file is damaged.

const vorbisSample = 0x10;
const romSample = 0x8000;
const padding = 46;
const headerSize = 46;

function id(view, at) {
  return String.fromCharCode(view.getUint8(at), view.getUint8(at + 1), view.getUint8(at + 2),
                             view.getUint8(at + 3));
}

// The chunks between two offsets: {id, at (of the data), size}.
function chunks(view, from, to) {
  const found = [];
  for (let at = from; at + 8 <= to;) {
    const size = view.getUint32(at + 4, true);
    if (at + 8 + size > to) {
      throw new Error('the SoundFont is damaged');
    }
    found.push({id: id(view, at), at: at + 8, size});
    at += 8 + size + (size & 1);
  }
  return found;
}

// The LIST chunk of a type, and the chunks inside it.
function list(view, top, type) {
  const chunk = top.find(c => c.id === 'LIST' && c.size >= 4 && id(view, c.at) === type);
  if (!chunk) {
    throw new Error(`the SoundFont has no ${type} list`);
  }
  return {chunk, inside: chunks(view, chunk.at + 4, chunk.at + chunk.size)};
}

function riffChunk(name, body) {
  const out = new Uint8Array(8 + body.length + (body.length & 1));
  const view = new DataView(out.buffer);
  for (let i = 0; i < 4; ++i) {
    out[i] = name.charCodeAt(i);
  }
  view.setUint32(4, body.length, true);
  out.set(body, 8);
  return out;
}

function joined(...parts) {
  const out = new Uint8Array(parts.reduce((sum, part) => sum + part.length, 0));
  let at = 0;
  for (const part of parts) {
    out.set(part, at);
    at += part.length;
  }
  return out;
}

function listChunk(type, chunkBytes) {
  return riffChunk('LIST', joined(new TextEncoder().encode(type), ...chunkBytes));
}

export async function unpackSoundFont(bytes) {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  if (bytes.length < 12 || id(view, 0) !== 'RIFF' || id(view, 8) !== 'sfbk') {
    throw new Error('not a SoundFont');
  }
  const top = chunks(view, 12, Math.min(bytes.length, 8 + view.getUint32(4, true)));
  const info = list(view, top, 'INFO');
  const sdta = list(view, top, 'sdta');
  const pdta = list(view, top, 'pdta');
  const smpl = sdta.inside.find(c => c.id === 'smpl');
  const shdr = pdta.inside.find(c => c.id === 'shdr');
  if (!smpl || !shdr || shdr.size % headerSize !== 0) {
    throw new Error('the SoundFont has no samples');
  }

  // Every stream decoded at once, each by a context of its own (a context decodes one stream at a
  // time) at the stream's own rate, which keeps its points. Samples too short to be worth a stream
  // are kept as they stand, in points of the data.
  const count = shdr.size / headerSize - 1;
  const samples = [];
  for (let i = 0; i < count; ++i) {
    const at = shdr.at + i * headerSize;
    const start = view.getUint32(at + 20, true);
    const end = view.getUint32(at + 24, true);
    const rate = view.getUint32(at + 36, true);
    const type = view.getUint16(at + 44, true);
    const sample = {
      type, loopStart: view.getUint32(at + 28, true), loopEnd: view.getUint32(at + 32, true),
      words: null,
    };
    if ((type & romSample) !== 0) {
      samples.push(sample);
      continue;
    }
    const compressed = (type & vorbisSample) !== 0;
    const [from, to] = compressed ? [start, end] : [2 * start, 2 * end];
    if (to > smpl.size || from > to) {
      throw new Error('a sample lies outside the sample data');
    }
    const data = bytes.slice(smpl.at + from, smpl.at + to);
    if (compressed) {
      sample.decoding = new OfflineAudioContext(1, 1, rate).decodeAudioData(data.buffer);
    } else {
      sample.words = new Int16Array(data.buffer);
      sample.loopStart -= start;
      sample.loopEnd -= start;
    }
    samples.push(sample);
  }
  const decoded = await Promise.all(samples.map(sample => sample.decoding));
  for (const [i, sample] of samples.entries()) {
    if (sample.decoding) {
      const points = decoded[i].getChannelData(0);
      const words = new Int16Array(points.length);
      for (let k = 0; k < points.length; ++k) {
        words[k] = Math.max(-32768, Math.min(32767, Math.round(points[k] * 32768)));
      }
      sample.words = words;
    }
  }

  // The points, each sample followed by its silence; the headers moved to them.
  const total = samples.reduce((sum, s) => sum + (s.words ? s.words.length + padding : 0), 0);
  const words = new Int16Array(total);
  const headers = bytes.slice(shdr.at, shdr.at + shdr.size);
  const headerView = new DataView(headers.buffer);
  let base = 0;
  for (const [i, sample] of samples.entries()) {
    if (!sample.words) {
      continue;
    }
    const length = sample.words.length;
    words.set(sample.words, base);
    const at = i * headerSize;
    const loop = offset => base + Math.max(0, Math.min(offset, length));
    headerView.setUint32(at + 20, base, true);
    headerView.setUint32(at + 24, base + length, true);
    headerView.setUint32(at + 28, loop(sample.loopStart), true);
    headerView.setUint32(at + 32, loop(sample.loopEnd), true);
    headerView.setUint16(at + 44, sample.type & ~vorbisSample, true);
    base += length + padding;
  }

  const copy = c => bytes.subarray(c.at, c.at + c.size);
  const infoChunks = info.inside.map(c => {
    const body = copy(c).slice();
    if (c.id === 'ifil' && body.length >= 4) {
      new DataView(body.buffer).setUint16(0, 2, true);  // the major version; the minor stays
    }
    return riffChunk(c.id, body);
  });
  const pdtaChunks = pdta.inside.map(c => riffChunk(c.id, c.id === 'shdr' ? headers : copy(c)));
  const body = joined(new TextEncoder().encode('sfbk'), listChunk('INFO', infoChunks),
                      listChunk('sdta', [riffChunk('smpl', new Uint8Array(words.buffer))]),
                      listChunk('pdta', pdtaChunks));
  return riffChunk('RIFF', body);
}
