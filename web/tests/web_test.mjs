// The page in headless Chromium, served on 127.0.0.1, checked against the native build:
//   node web/tests/web_test.mjs SITE BUILD [CASE...]
// SITE is the folder make web fills, BUILD the native build with ordinel-render and
// tests/web_reference. Each case prints PASS or FAIL; the exit status is 1 when any failed.
import {execFileSync} from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import {fileURLToPath} from 'node:url';

import {chromium} from 'playwright-core';

const [site, build, ...only] = process.argv.slice(2);
if (!site || !build) {
  console.error('usage: web_test.mjs SITE BUILD [CASE...]');
  process.exit(2);
}
const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const assets = path.join(root, 'assets');

const types = {
  '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm',
  '.data': 'application/octet-stream', '.gz': 'application/octet-stream',
  '.json': 'application/json', '.png': 'image/png',
};

// A static server for the site on the loopback address only, which sends files as they are (no
// compression) and counts the bytes it sends. Faults to serve, all optional: paths answered 404
// (hidden), files cut short on the server (truncated: path to the bytes kept), downloads that
// break off after some bytes (broken: path to bytes), and a site without the SoundFont, which
// says so in its files.json as make web writes it then (noSoundFont).
function serve({hidden = new Set(), truncated = {}, broken = {}, noSoundFont = false} = {}) {
  const server = http.createServer((request, response) => {
    const name = decodeURIComponent(new URL(request.url, 'http://x').pathname);
    const file = path.join(path.resolve(site), name === '/' ? 'index.html' : name);
    if (hidden.has(name) || !file.startsWith(path.resolve(site)) || !fs.existsSync(file) ||
        !fs.statSync(file).isFile()) {
      response.writeHead(404);
      response.end();
      return;
    }
    let bytes = fs.readFileSync(file);
    if (name === '/files.json' && noSoundFont) {
      bytes = Buffer.from(JSON.stringify({...JSON.parse(bytes), soundFont: null}));
    }
    if (name in truncated) {
      bytes = bytes.subarray(0, truncated[name]);
    }
    response.writeHead(200, {
      'Content-Type': types[path.extname(file)] || 'application/octet-stream',
      'Content-Length': bytes.length,
    });
    const sent = name in broken ? bytes.subarray(0, broken[name]) : bytes;
    server.bytesSent += sent.length;
    response.write(sent, () => {
      if (name in broken) {
        response.destroy();
      } else {
        response.end();
      }
    });
  });
  server.bytesSent = 0;
  return new Promise(resolve => {
    server.listen(0, '127.0.0.1', () => resolve(server));
  });
}

function chromiumPath() {
  for (const dir of (process.env.PATH || '').split(':')) {
    const candidate = path.join(dir, 'chromium');
    if (fs.existsSync(candidate)) {
      return candidate;
    }
  }
  return '/usr/bin/chromium';
}

const flags = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
               '--disable-background-networking', '--disable-component-update', '--disable-sync',
               '--autoplay-policy=user-gesture-required'];

// A fresh browser with a fresh profile for every case; the console's messages are kept. device
// gives the viewport, the device pixels a CSS pixel and touch, as Playwright takes them.
async function withPage(faults, body, device = {viewport: {width: 800, height: 600}}) {
  const server = await serve(faults instanceof Set ? {hidden: faults} : faults);
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'ordinel-chromium-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: chromiumPath(),
    headless: true,
    args: flags,
    chromiumSandbox: process.getuid() !== 0,
    ...device,
  });
  const page = context.pages()[0] || await context.newPage();
  const messages = [];
  page.on('console', message => messages.push({type: message.type(), text: message.text()}));
  page.on('pageerror', error => messages.push({type: 'error', text: String(error)}));
  const base = `http://127.0.0.1:${server.address().port}/`;
  try {
    return await body(page, base, messages, server);
  } finally {
    await context.close();
    server.close();
    fs.rmSync(profile, {recursive: true, force: true});
  }
}

function check(condition, what) {
  if (!condition) {
    throw new Error(what);
  }
}

function errors(messages) {
  return messages.filter(message => message.type === 'error').map(message => message.text);
}

// The errors but for the browser's own line about a file it was refused, which a case that
// serves a fault expects.
function unexpected(messages) {
  return errors(messages).filter(text => !text.startsWith('Failed to load resource'));
}

async function canvasBytes(page) {
  return Buffer.from(await page.evaluate(() => {
    const canvas = document.getElementById('screen');
    return Array.from(canvas.getContext('2d').getImageData(0, 0, 640, 400).data);
  }));
}

// The still of frame K against the native renderer's screen-K.png, pixel byte for pixel byte.
function still(effect, tick, frame, seed) {
  return async () => {
    const out = fs.mkdtempSync(path.join(os.tmpdir(), 'ordinel-still-'));
    try {
      execFileSync(path.resolve(build, 'ordinel-render'),
                   [effect, '--out', out, '--tick', String(tick), '--frames', String(frame + 1),
                    '--seed', String(seed), '--assets', assets]);
      const png = path.join(out, `screen-${String(frame).padStart(4, '0')}.png`);
      const expected = execFileSync('convert', [png, '-depth', '8', 'rgba:-'],
                                    {maxBuffer: 1 << 24});
      await withPage(new Set(), async (page, base, messages) => {
        await page.goto(`${base}?effect=${effect}&tick=${tick}&frame=${frame}&seed=${seed}`);
        await page.waitForFunction(() => document.body.dataset.ready === '1', null,
                                   {timeout: 60000});
        const got = await canvasBytes(page);
        check(got.length === expected.length, `canvas has ${got.length} bytes`);
        let differ = 0;
        for (let i = 0; i < got.length; ++i) {
          differ += got[i] !== expected[i] ? 1 : 0;
        }
        check(differ === 0, `${differ} bytes differ from ${path.basename(png)}`);
        check(errors(messages).length === 0, `console errors: ${errors(messages).join('; ')}`);
      });
    } finally {
      fs.rmSync(out, {recursive: true, force: true});
    }
  };
}

async function startDemo(page, url, start = () => page.click('#start')) {
  await page.goto(url);
  await page.waitForSelector('#start:not([hidden])');
  await start();
  await page.waitForFunction(() => window.ordinelStats.presents > 0, null, {timeout: 20000});
  const stats = await page.evaluate(() => window.ordinelStats);
  console.log(`    first frame ${(stats.firstFrameAt - stats.clickAt).toFixed(0)} ms after the click`);
}

const cases = [
  ['still bump', still('bump', 1709, 3, 1)],
  ['still wave', still('wave', 40000, 2, 1)],
  ['still blob', still('blob', 123457, 1, 1)],
  ['still torus', still('torus', 0, 5, 1)],
  ['still tunnel', still('tunnel', 5000, 4, 20061)],
  ['nothing runs before the click', async () => {
    await withPage(new Set(), async (page, base, messages) => {
      await page.goto(base);
      await page.waitForTimeout(1500);
      const before = await page.evaluate(() => window.ordinelStats.presents);
      check(before === 0, `${before} frames before the click`);
      await page.click('#start');
      await page.waitForFunction(() => window.ordinelStats.presents > 0, null, {timeout: 20000});
      check(await page.isHidden('#start'), 'the start screen stays after the click');
      check(errors(messages).length === 0, `console errors: ${errors(messages).join('; ')}`);
    });
  }],
  ['Escape ends the program and closes the audio', async () => {
    await withPage(new Set(), async (page, base, messages) => {
      await startDemo(page, base);
      await page.waitForFunction(() => window.ordinelStats.presents > 50);
      await page.keyboard.press('Escape');
      await page.waitForFunction(() => document.body.dataset.ended === '1', null,
                                 {timeout: 10000});
      const stats = await page.evaluate(() => window.ordinelStats);
      check(messages.some(m => m.text === 'ordinel: exit status 0'), 'no exit status logged');
      check(stats.sampleRate > 0, 'the music never opened the audio output');
      await page.waitForFunction(() => window.ordinelStats.audioClosed, null, {timeout: 5000});
      check(await page.isVisible('#end'), 'no end screen');
      check(errors(messages).length === 0, `console errors: ${errors(messages).join('; ')}`);
    });
  }],
  ['a hidden tab stops the frames until it is shown again', async () => {
    await withPage(new Set(), async (page, base, messages) => {
      await startDemo(page, `${base}?sound=0`);
      const setHidden = hidden => page.evaluate(value => {
        Object.defineProperty(document, 'hidden', {value, configurable: true});
        Object.defineProperty(document, 'visibilityState',
                              {value: value ? 'hidden' : 'visible', configurable: true});
        document.dispatchEvent(new Event('visibilitychange'));
      }, hidden);
      await setHidden(true);
      await page.waitForTimeout(300);
      const hiddenAt = await page.evaluate(() => window.ordinelStats.presents);
      await page.waitForTimeout(1000);
      const stillHidden = await page.evaluate(() => window.ordinelStats.presents);
      check(stillHidden === hiddenAt, `${stillHidden - hiddenAt} frames while hidden`);
      await setHidden(false);
      await page.waitForTimeout(500);
      const shown = await page.evaluate(() => window.ordinelStats.presents);
      check(shown > stillHidden + 10, `${shown - stillHidden} frames after showing again`);
      check(errors(messages).length === 0, `console errors: ${errors(messages).join('; ')}`);
    });
  }],
  ['without the SoundFont it runs in silence, and says so', async () => {
    await withPage({noSoundFont: true}, async (page, base, messages) => {
      await startDemo(page, base);
      await page.waitForFunction(() => window.ordinelStats.presents > 100);
      const stats = await page.evaluate(() => window.ordinelStats);
      check(stats.audioFramesPlayed === 0, `${stats.audioFramesPlayed} sound frames played`);
      check(/no SoundFont/.test(await page.textContent('#notice')), 'no line about the sound');
      check(errors(messages).length === 0, `console errors: ${errors(messages).join('; ')}`);
    });
  }],
  // What a viewer who clicks at once waits for, from a server that sends files as they are.
  ['until it plays, at most 3 MB from a plain server, with the sound', async () => {
    await withPage({}, async (page, base, messages, server) => {
      await page.goto(base);
      await page.click('#start');
      await page.waitForFunction(() => window.ordinelStats.presents > 0, null, {timeout: 30000});
      const bytes = server.bytesSent;
      await page.waitForFunction(() => window.ordinelStats.audioFramesPlayed > 44100, null,
                                 {timeout: 10000});
      const stats = await page.evaluate(() => window.ordinelStats);
      console.log(`    ${(bytes / 1e6).toFixed(3)} MB sent until the first frame, which came ` +
                  `${(stats.firstFrameAt / 1000).toFixed(2)} s after opening`);
      check(bytes <= 3e6, `${bytes} bytes sent`);
      check(stats.notice === '', `the page says: ${stats.notice}`);
      check(errors(messages).length === 0, `console errors: ${errors(messages).join('; ')}`);
    });
  }],
  // Measured, not held to a time: a slow machine takes longer to start the program and the
  // synthesiser. The start screen counts down what is left.
  ['at 5 Mbit/s with 40 ms latency: the first frame, and what is left shown', async () => {
    await withPage({}, async (page, base) => {
      const devtools = await page.context().newCDPSession(page);
      await devtools.send('Network.enable');
      await devtools.send('Network.emulateNetworkConditions', {
        offline: false, latency: 40, downloadThroughput: 5e6 / 8, uploadThroughput: 5e6 / 8,
      });
      await page.goto(base);
      await page.click('#start');
      await page.waitForFunction(() => /MB left to load/.test(
          document.getElementById('left').textContent), null, {timeout: 5000});
      const left = await page.textContent('#left');
      await page.waitForFunction(() => window.ordinelStats.presents > 0, null, {timeout: 60000});
      const stats = await page.evaluate(() => window.ordinelStats);
      console.log(`    "${left}"; the first frame ${(stats.firstFrameAt / 1000).toFixed(2)} s ` +
                  'after opening');
    });
  }],
  // The browser decodes the samples for the module that reads SoundFont 2: every sample at least
  // as long as in the uncompressed subset (the streams end in silence, which some decoders cut
  // short), its loop in the same place, and the same sound, less what the compression lost.
  ['the browser\'s decoding of the SoundFont keeps every sample\'s points and loop', async () => {
    const reference = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'ordinel-sf2-')), 'ref.sf2');
    execFileSync(path.resolve(build, 'ordinel-soundfont-subset'),
                 ['/usr/share/sounds/sf2/FluidR3_GM.sf2', path.join(assets, 'music.mid'), reference]);
    try {
      await withPage({}, async (page, base) => {
        await page.route('**/reference.sf2', route => route.fulfill({path: reference}));
        await page.goto(`${base}?sound=0`);
        const result = await page.evaluate(async () => {
          const {unpackSoundFont} = await import('./soundfont_unpack.js');
          const packed = new Uint8Array(await (await fetch('ordinel.sf3')).arrayBuffer());
          const unpacked = await unpackSoundFont(packed);
          const expected = new Uint8Array(await (await fetch('reference.sf2')).arrayBuffer());
          const samples = bytes => {
            const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
            const at = id => {
              for (let i = 12; i + 4 <= bytes.length; ++i) {
                if (String.fromCharCode(...bytes.subarray(i, i + 4)) === id) {
                  return i;
                }
              }
              return -1;
            };
            const smpl = at('smpl') + 8;
            const shdr = at('shdr');
            const list = [];
            for (let k = 0; k + 1 < view.getUint32(shdr + 4, true) / 46; ++k) {
              const h = shdr + 8 + 46 * k;
              const [start, end] = [view.getUint32(h + 20, true), view.getUint32(h + 24, true)];
              list.push({start, end, loopStart: view.getUint32(h + 28, true) - start,
                         loopEnd: view.getUint32(h + 32, true) - start,
                         points: new Int16Array(bytes.slice(smpl + 2 * start, smpl + 2 * end).buffer)});
            }
            return list;
          };
          const got = samples(unpacked);
          const want = samples(expected);
          const faults = [];
          const ratios = [];
          want.forEach((w, k) => {
            const g = got[k];
            if (!g || g.points.length < w.points.length || g.loopStart !== w.loopStart ||
                g.loopEnd !== w.loopEnd) {
              faults.push(`sample ${k}: ${g && g.points.length} points, loop ${g && g.loopStart}-` +
                          `${g && g.loopEnd}; wanted ${w.points.length}, ${w.loopStart}-${w.loopEnd}`);
              return;
            }
            let noise = 0, signal = 0;
            w.points.forEach((x, i) => {
              noise += (g.points[i] - x) ** 2;
              signal += x * x;
            });
            ratios.push(noise > 0 ? 10 * Math.log10(signal / noise) : Infinity);
          });
          ratios.sort((a, b) => a - b);
          return {count: want.length, faults, worst: ratios[0],
                  median: ratios[Math.floor(ratios.length / 2)]};
        });
        // Waveforms, not what is heard: Vorbis codes noisy sounds as noise of the same colour, so
        // a hi-hat's waveform differs by nearly its own level (7 dB under it); the median sample's
        // difference is far under.
        console.log(`    ${result.count} samples over their coding noise: median ` +
                    `${result.median.toFixed(1)} dB, lowest ${result.worst.toFixed(1)} dB`);
        check(result.faults.length === 0, result.faults.slice(0, 3).join('; '));
        check(result.median > 25, `the median sample only ${result.median.toFixed(1)} dB over its noise`);
      });
    } finally {
      fs.rmSync(path.dirname(reference), {recursive: true, force: true});
    }
  }],
  ['a browser that cannot decode Ogg Vorbis plays it through the module that can', async () => {
    await withPage({}, async (page, base, messages) => {
      await page.addInitScript(() => {
        BaseAudioContext.prototype.decodeAudioData = () => Promise.reject(new Error('no'));
      });
      await startDemo(page, base);
      await page.waitForFunction(() => window.ordinelStats.audioFramesPlayed > 44100, null,
                                 {timeout: 10000});
      const stats = await page.evaluate(() => window.ordinelStats);
      check(stats.notice === '', `the page says: ${stats.notice}`);
      check(errors(messages).length === 0, `console errors: ${errors(messages).join('; ')}`);
    });
  }],
  // Every failed download ends in the demo playing in silence with one line that says so, or in
  // a message that says what to do; never in an unhandled rejection.
  ...[
    ['the SoundFont missing', {hidden: new Set(['/ordinel.sf3.gz'])}, /sound could not be loaded/],
    ['the SoundFont breaking off', {broken: {'/ordinel.sf3.gz': 300000}},
     /sound could not be loaded/],
    ['the SoundFont cut short', {truncated: {'/ordinel.sf3.gz': 300000}},
     /sound could not be loaded/],
    ['the synthesiser missing', {hidden: new Set(['/libfluidsynth.js.gz'])},
     /sound could not be loaded/],
    ['the synthesiser cut short', {truncated: {'/libfluidsynth.js.gz': 100000}},
     /sound could not be loaded/],
  ].map(([what, faults, line]) => [`${what}: it plays in silence, and says so`, async () => {
    await withPage(faults, async (page, base, messages) => {
      await startDemo(page, base);
      await page.waitForFunction(() => window.ordinelStats.presents > 50);
      const notice = await page.textContent('#notice');
      check(line.test(notice) && await page.isVisible('#notice'), `the line says "${notice}"`);
      check(unexpected(messages).length === 0, `errors: ${unexpected(messages).join('; ')}`);
    });
  }]),
  ...[
    ['the data package missing', {hidden: new Set(['/ordinel.data.gz'])}, /ordinel\.data\.gz/],
    ['the program cut short', {truncated: {'/ordinel.wasm.gz': 30000}}, /ordinel\.wasm\.gz/],
    ['the program breaking off', {broken: {'/ordinel.wasm.gz': 30000}}, /ordinel\.wasm\.gz/],
    ['the list of files missing', {hidden: new Set(['/files.json'])}, /files\.json/],
    ['the script missing', {hidden: new Set(['/ordinel.js'])}, /ordinel\.js/],
  ].map(([what, faults, file]) => [`${what}: the page says what went wrong and what to do`,
                                   async () => {
    await withPage(faults, async (page, base, messages) => {
      await page.goto(base);
      await page.waitForFunction(() => document.body.dataset.failed === '1', null,
                                 {timeout: 20000});
      const hint = await page.textContent('#hint');
      check(file.test(hint) && /Reload the page/.test(hint), `the page says "${hint}"`);
      check(await page.isVisible('#hint'), 'the message is not shown');
      check(unexpected(messages).length === 0, `errors: ${unexpected(messages).join('; ')}`);
    });
  }]),
  ['opened from a file, the page says to serve it', async () => {
    await withPage({}, async (page, base, messages) => {
      await page.goto(`file://${path.resolve(site)}/index.html`);
      await page.waitForFunction(() => document.body.dataset.failed === '1', null,
                                 {timeout: 10000});
      const hint = await page.textContent('#hint');
      check(/make web-run/.test(hint) && await page.isVisible('#hint'), `the page says "${hint}"`);
      check(await page.isVisible('#warning'), 'no photosensitivity warning');
    });
  }],
  // As in a browser without an output device, whose resume never settles.
  ['no sound output: it plays in silence within 2 s of the click, and says so', async () => {
    await withPage({}, async (page, base, messages) => {
      await page.addInitScript(() => {
        AudioContext.prototype.resume = () => new Promise(() => {});
      });
      await startDemo(page, base);
      const stats = await page.evaluate(() => window.ordinelStats);
      const wait = stats.firstFrameAt - stats.clickAt;
      check(wait < 2600, `the first frame came ${wait.toFixed(0)} ms after the click`);
      const notice = await page.textContent('#notice');
      check(/No sound output/.test(notice), `the line says "${notice}"`);
      check(errors(messages).length === 0, `console errors: ${errors(messages).join('; ')}`);
    });
  }],
  // Each row within 2 % of its figure or 1 % of the whole download, so that a small change to a
  // picture or a script does not make it stale.
  ['the README\'s size table is what make web-dist prints; the zip holds the licences',
   async () => {
    const out = fs.mkdtempSync(path.join(os.tmpdir(), 'ordinel-dist-'));
    try {
      const zip = path.join(out, 'ordinel-web.zip');
      const printed = execFileSync(path.join(root, 'scripts', 'web-dist.sh'), [site, zip],
                                   {encoding: 'utf8'});
      const rows = text => Object.fromEntries(text.split('\n')
          .map(line => line.match(/^\| (.+?) \| ([\d,]+) \| ([\d,]+) \|$/))
          .filter(match => match)
          .map(match => [match[1], [match[2], match[3]].map(n => Number(n.replace(/,/g, '')))]));
      const measured = rows(printed);
      const readme = rows(fs.readFileSync(path.join(root, 'README.md'), 'utf8'));
      check(Object.keys(measured).length >= 5, `web-dist printed ${printed}`);
      const whole = measured['until it plays'][0];
      for (const [label, figures] of Object.entries(measured)) {
        check(label in readme, `the README has no row for ${label}`);
        figures.forEach((figure, i) => check(
            Math.abs(readme[label][i] - figure) <= Math.max(0.02 * figure, 0.01 * whole),
            `README: ${label} ${readme[label][i]}, site ${figure}`));
      }
      const listing = execFileSync('unzip', ['-Z1', zip], {encoding: 'utf8'}).split('\n');
      for (const name of ['LICENSE', 'licences/LGPL-2.1.txt', 'licences/NOTICE.txt',
                          'licences/FluidR3_GM.txt', 'favicon.png', 'preview.png']) {
        check(listing.includes(`ordinel/${name}`), `the zip has no ${name}`);
      }
    } finally {
      fs.rmSync(out, {recursive: true, force: true});
    }
  }],
  ['the page to share: its description, preview, icon and warning', async () => {
    await withPage({}, async (page, base, messages) => {
      await page.goto(base);
      const meta = await page.evaluate(() => ({
        description: document.querySelector('meta[name=description]')?.content,
        image: document.querySelector('meta[property="og:image"]')?.content,
        icon: document.querySelector('link[rel=icon]')?.href,
        noscript: document.querySelector('noscript')?.textContent,
      }));
      check(meta.description && meta.description.length > 40, 'no description');
      check(meta.noscript && /JavaScript/.test(meta.noscript), 'no <noscript> text');
      for (const url of [new URL(meta.image, base).href, meta.icon]) {
        const response = await page.request.get(url);
        check(response.ok() && response.headers()['content-type'] === 'image/png', `${url} is not served`);
      }
      check(/photosensitive epilepsy/.test(await page.textContent('#warning')) &&
            await page.isVisible('#warning'), 'no photosensitivity warning before the start');
      check(errors(messages).length === 0, `console errors: ${errors(messages).join('; ')}`);
    });
  }],
  ['a virtual-clock run matches the headless run', async () => {
    const seed = 20061;
    const chosen = [1, 2, 850, 1701, 1702, 3403, 5000, 6805, 8000];
    const reference = execFileSync(path.resolve(build, 'tests', 'web_reference'),
                                   [String(seed), ...chosen.map(String)],
                                   {cwd: assets, encoding: 'utf8'});
    const expected = {};
    let presents = 0;
    for (const line of reference.trim().split('\n')) {
      const words = line.split(' ');
      if (words[0] === 'hash') {
        expected[words[1]] = words[2];
      } else if (words[0] === 'presents') {
        presents = Number(words[1]);
      }
    }
    await withPage(new Set(), async (page, base, messages) => {
      await startDemo(page, `${base}?clock=virtual&sound=0&seed=${seed}&hash=${chosen.join(',')}`);
      await page.waitForFunction(() => document.body.dataset.ended === '1', null,
                                 {timeout: 240000, polling: 500});
      const stats = await page.evaluate(() => window.ordinelStats);
      check(stats.presents === presents, `${stats.presents} presents, headless ${presents}`);
      for (const k of chosen) {
        check(stats.hashes[k] === expected[k],
              `present ${k}: ${stats.hashes[k]}, headless ${expected[k]}`);
      }
      check(errors(messages).length === 0, `console errors: ${errors(messages).join('; ')}`);
    });
  }],
  ['the first seconds of live audio equal an offline render', async () => {
    const seconds = 4;
    const offline = await withPage(new Set(), async (page, base, messages) => {
      await page.goto(`${base}?music=${seconds}`);
      await page.waitForFunction(() => document.body.dataset.ready === '1', null,
                                 {timeout: 60000});
      check(errors(messages).length === 0, `console errors: ${errors(messages).join('; ')}`);
      return Buffer.from(await page.evaluate(() => window.ordinelCaptured()), 'base64');
    });
    check(offline.length === seconds * 44100 * 8, `offline render of ${offline.length} bytes`);
    const samples = new Float32Array(offline.buffer, offline.byteOffset, offline.length / 4);
    check(samples.some(x => Math.abs(x) > 0.01), 'the offline render is silent');
    const live = await withPage(new Set(), async (page, base, messages) => {
      await startDemo(page, `${base}?capture=${seconds}`);
      await page.waitForFunction(() => window.ordinelStats.audioFramesPlayed > 44100 * 5, null,
                                 {timeout: 30000});
      const stats = await page.evaluate(() => window.ordinelStats);
      check(stats.underruns === 0, `${stats.underruns} underruns`);
      check(errors(messages).length === 0, `console errors: ${errors(messages).join('; ')}`);
      return Buffer.from(await page.evaluate(() => window.ordinelCaptured()), 'base64');
    });
    check(live.equals(offline), 'the live audio differs from the offline render');
  }],
  ['Enter starts it; Space pauses picture and sound together and resumes them', async () => {
    await withPage(new Set(), async (page, base, messages) => {
      await startDemo(page, `${base}?capture=30`, async () => {
        check(await page.evaluate(() => document.activeElement.id) === 'play',
              'the start button has not the focus');
        await page.keyboard.press('Enter');
      });
      await page.waitForFunction(() => window.ordinelStats.audioFramesGiven > 44100 * 2, null,
                                 {timeout: 20000});
      await page.keyboard.press(' ');
      // The tune fades out over a few milliseconds; what the output is given from then on counts.
      await page.waitForTimeout(300);
      const paused = await page.evaluate(() => ({...window.ordinelStats}));
      await page.waitForTimeout(1500);
      const later = await page.evaluate(() => ({...window.ordinelStats}));
      check(later.presents === paused.presents,
            `${later.presents - paused.presents} frames while paused`);
      check(await page.isVisible('#word'), 'nothing on the page says it is paused');
      await page.keyboard.press(' ');
      await page.waitForTimeout(1500);
      const resumed = await page.evaluate(() => ({...window.ordinelStats}));
      check(resumed.presents > later.presents + 50,
            `${resumed.presents - later.presents} frames after resuming`);
      const given = Buffer.from(await page.evaluate(() => window.ordinelCaptured()), 'base64');
      const samples = new Float32Array(given.buffer, given.byteOffset, given.length / 4);
      const peak = (from, to) => {
        let most = 0;
        for (let i = 2 * from; i < 2 * to && i < samples.length; ++i) {
          most = Math.max(most, Math.abs(samples[i]));
        }
        return most;
      };
      const silent = peak(paused.audioFramesGiven, later.audioFramesGiven);
      check(later.audioFramesGiven > paused.audioFramesGiven, 'the output was not fed while paused');
      check(silent === 0, `the sound while paused peaks at ${silent}`);
      check(peak(later.audioFramesGiven, resumed.audioFramesGiven) > 0.01,
            'the sound did not come back');
      check(errors(messages).length === 0, `console errors: ${errors(messages).join('; ')}`);
    });
  }],
  // The picture's clock keeps to the music heard, through a whole run in which the page's thread
  // is held up for 400 ms in the first scene (the sound runs dry meanwhile) and the demo is paused
  // for a second in the third: at each of the four cuts, the milliseconds since the music started
  // by the clock the program reads are within 20 of the music heard by then. Both count the pause.
  ['picture and music within 20 ms at every cut of a whole run with a stall and a pause',
   async () => {
    await withPage(new Set(), async (page, base, messages) => {
      await startDemo(page, base);
      await page.waitForTimeout(8000);
      await page.evaluate(() => {
        const end = performance.now() + 400;
        while (performance.now() < end) {
          // Nothing else runs on the page's thread meanwhile.
        }
      });
      await page.waitForFunction(() => window.ordinelStats.scenes.length >= 3, null,
                                 {timeout: 60000, polling: 200});
      await page.waitForTimeout(4000);
      await page.keyboard.press(' ');
      await page.waitForTimeout(1000);
      await page.keyboard.press(' ');
      await page.waitForFunction(() => document.body.dataset.ended === '1', null,
                                 {timeout: 120000, polling: 1000});
      const stats = await page.evaluate(() => window.ordinelStats);
      const offsets = stats.scenes.slice(1).map(scene => scene.picture - scene.music);
      console.log(`    the picture ahead of the music by ${offsets.map(o => o.toFixed(1)).join(', ')} ` +
                  `ms at the cuts; ${stats.underruns} underruns`);
      check(stats.scenes.length === 5 && stats.scenes.every(scene => scene.music >= 0),
            `scenes begun: ${JSON.stringify(stats.scenes)}`);
      check(stats.underruns > 0, 'the sound did not run dry in the stall');
      offsets.forEach((offset, i) => check(Math.abs(offset) <= 20,
                                           `scene ${i + 2} began ${offset.toFixed(1)} ms ahead of the music`));
      check(errors(messages).length === 0, `console errors: ${errors(messages).join('; ')}`);
    });
  }],
  ['a scene key starts the demo again at that scene, and the link names it', async () => {
    await withPage(new Set(), async (page, base, messages) => {
      await startDemo(page, `${base}?scene=4&sound=0`);
      await page.waitForTimeout(500);
      await page.click('#copy-link');
      await page.waitForFunction(() => /scene=4$/.test(document.getElementById('word').textContent));
      await page.keyboard.press('2');
      await page.waitForFunction(() => window.ordinelStats.runs === 2 &&
                                       window.ordinelStats.presents > 0);
      await page.waitForTimeout(1000);
      await page.mouse.move(10, 10);
      await page.click('#copy-link');
      await page.waitForFunction(() => /scene=2$/.test(document.getElementById('word').textContent));
      check(errors(messages).length === 0, `console errors: ${errors(messages).join('; ')}`);
    });
  }],
  // The music of a scene started on its own is the tune from that scene's start: its loudness,
  // 20 ms at a time over two seconds, follows an offline render of the whole tune there (notes
  // held from before the scene are missing, so the samples themselves differ), and not the
  // tune's opening.
  ['a scene started on its own has the music from its start', async () => {
    const scene = 3;
    const from = 17 * (scene - 1);
    const offline = await withPage(new Set(), async (page, base) => {
      await page.goto(`${base}?music=${from + 3}`);
      await page.waitForFunction(() => document.body.dataset.ready === '1', null,
                                 {timeout: 120000});
      return Buffer.from(await page.evaluate(() => window.ordinelCaptured()), 'base64');
    });
    const live = await withPage(new Set(), async (page, base, messages) => {
      await startDemo(page, `${base}?scene=${scene}&capture=3`);
      await page.waitForFunction(() => window.ordinelStats.audioFramesGiven > 44100 * 2.5, null,
                                 {timeout: 30000});
      check(errors(messages).length === 0, `console errors: ${errors(messages).join('; ')}`);
      return Buffer.from(await page.evaluate(() => window.ordinelCaptured()), 'base64');
    });
    const envelope = (bytes, second) => {
      const samples = new Float32Array(bytes.buffer, bytes.byteOffset, bytes.length / 4);
      const levels = [];
      for (let step = 0; step < 100; ++step) {
        let energy = 0;
        const start = Math.round((second + step * 0.02) * 44100);
        for (let i = 2 * start; i < 2 * (start + 882); ++i) {
          energy += samples[i] * samples[i];
        }
        levels.push(Math.log10(energy + 1e-9));
      }
      return levels;
    };
    const correlation = (a, b) => {
      const mean = x => x.reduce((sum, v) => sum + v, 0) / x.length;
      const [ma, mb] = [mean(a), mean(b)];
      let ab = 0;
      let aa = 0;
      let bb = 0;
      for (let i = 0; i < a.length; ++i) {
        ab += (a[i] - ma) * (b[i] - mb);
        aa += (a[i] - ma) ** 2;
        bb += (b[i] - mb) ** 2;
      }
      return ab / Math.sqrt(aa * bb);
    };
    // The output's first stretch fades in.
    const heard = envelope(live, 0.04);
    const there = correlation(heard, envelope(offline, from + 0.04));
    const opening = correlation(heard, envelope(offline, 0.04));
    console.log(`    loudness follows the tune at ${from} s by ${there.toFixed(2)}, ` +
                `its opening by ${opening.toFixed(2)}`);
    check(there > 0.8 && there > opening + 0.3,
          `the scene's music follows the tune at ${from} s by ${there.toFixed(2)} only`);
  }],
  ['Play again plays it again without a reload, the focus on it', async () => {
    await withPage(new Set(), async (page, base, messages) => {
      await startDemo(page, `${base}?sound=0`);
      await page.evaluate(() => {
        window.notReloaded = true;
      });
      await page.waitForFunction(() => window.ordinelStats.presents > 20);
      await page.keyboard.press('Escape');
      await page.waitForSelector('#end:not([hidden])');
      check(await page.evaluate(() => document.activeElement.id) === 'again',
            'Play again has not the focus');
      const before = await page.evaluate(() => window.ordinelStats.presents);
      await page.keyboard.press('Enter');
      await page.waitForFunction(from => window.ordinelStats.presents > from + 50, before);
      check(await page.evaluate(() => window.notReloaded === true), 'the page was reloaded');
      check(await page.isHidden('#end'), 'the end screen stays');
      check(errors(messages).length === 0, `console errors: ${errors(messages).join('; ')}`);
    });
  }],
  ['an address out of range is refused on the page with the reason', async () => {
    const cases = [
      ['?effect=bump&frame=-1', 'frame takes a whole number from 0 to 9999'],
      ['?effect=bump&frame=4294967295', 'frame takes a whole number from 0 to 9999'],
      ['?capture=1e9', 'capture takes a whole number from 1 to'],
      ['?music=100000', 'music takes a whole number from 1 to'],
      ['?effect=nosuch', 'effect takes one of bump, wave, blob, torus, tunnel'],
      ['?scene=9', 'scene takes a whole number from 1 to 5'],
    ];
    await withPage(new Set(), async (page, base, messages) => {
      for (const [search, reason] of cases) {
        await page.goto(base + search);
        await page.waitForSelector('#refused:not([hidden])', {timeout: 20000});
        const shown = await page.textContent('#reason');
        check(shown.startsWith(reason), `${search}: "${shown}"`);
      }
      check(errors(messages).length === 0, `console errors: ${errors(messages).join('; ')}`);
    });
  }],
  ['on a phone a tap starts it, a tap shows the controls and End ends it', async () => {
    const phone = {viewport: {width: 375, height: 667}, deviceScaleFactor: 3, isMobile: true,
                   hasTouch: true};
    await withPage(new Set(), async (page, base, messages) => {
      await startDemo(page, `${base}?sound=0`, async () => {
        const hint = await page.textContent('#hint');
        check(hint.includes('tap'), `the hint says "${hint}"`);
        await page.tap('#start');
      });
      await page.waitForTimeout(4000);
      check(await page.evaluate(() => document.getElementById('controls').classList.contains(
                'faded')), 'the controls do not fade');
      await page.touchscreen.tap(180, 150);
      check(await page.isVisible('#controls:not(.faded)'), 'a tap does not show the controls');
      await page.tap('#stop');
      await page.waitForSelector('#end:not([hidden])', {timeout: 10000});
      check(messages.some(m => m.text === 'ordinel: exit status 0'), 'no exit status logged');
      check(errors(messages).length === 0, `console errors: ${errors(messages).join('; ')}`);
    }, phone);
  }],
  // The largest picture with its aspect, in the sizes of a laptop, a desktop and a phone; F gives
  // whole device pixels a program pixel. ORDINEL_SCREENSHOTS=DIR keeps a screenshot of each.
  ['the picture fills the window, and F makes it pixel-exact', async () => {
    const sizes = [[1280, 720, 1], [1920, 1080, 1], [375, 667, 3]];
    for (const [width, height, ratio] of sizes) {
      await withPage(new Set(), async (page, base, messages) => {
        await startDemo(page, `${base}?scene=3&sound=0`);
        await page.waitForTimeout(1500);
        const box = async () => page.evaluate(() => {
          const rect = document.getElementById('screen').getBoundingClientRect();
          return {x: rect.x, y: rect.y, width: rect.width, height: rect.height};
        });
        const fitted = await box();
        const share = Math.max(fitted.width / width, fitted.height / height);
        console.log(`    ${width} x ${height} at ${ratio}: ${fitted.width.toFixed(1)} x ` +
                    `${fitted.height.toFixed(1)}, ${(100 * share).toFixed(0)} % of the limiting side`);
        check(share >= 0.85, `${(100 * share).toFixed(0)} % of the limiting side`);
        check(Math.abs(fitted.width / fitted.height - 1.6) < 0.01, 'the aspect is not kept');
        if (process.env.ORDINEL_SCREENSHOTS) {
          await page.screenshot({path: path.join(process.env.ORDINEL_SCREENSHOTS,
                                                 `fitted-${width}x${height}.png`)});
        }
        await page.keyboard.press('f');
        const exact = await box();
        const devicePixels = exact.width * ratio;
        // Layout rounds to a 64th of a CSS pixel.
        check(Math.abs(devicePixels - 640 * Math.round(devicePixels / 640)) < 0.1,
              `${devicePixels} device pixels wide after F`);
        if (process.env.ORDINEL_SCREENSHOTS) {
          await page.screenshot({path: path.join(process.env.ORDINEL_SCREENSHOTS,
                                                 `exact-${width}x${height}.png`)});
        }
        check(errors(messages).length === 0, `console errors: ${errors(messages).join('; ')}`);
      }, {viewport: {width, height}, deviceScaleFactor: ratio});
    }
  }],
  ['full screen is offered only where it exists, and says what Escape does there', async () => {
    await withPage(new Set(), async (page, base) => {
      await startDemo(page, `${base}?sound=0`);
      await page.mouse.move(100, 100);
      await page.click('#fullscreen');
      await page.waitForFunction(() => document.body.dataset.fullscreen === '1');
      const word = await page.textContent('#escape-word');
      check(await page.isVisible('#escape-word') && word.includes('Escape leaves full screen'),
            'nothing says that Escape leaves full screen first');
      await page.addInitScript(() => {
        delete Element.prototype.requestFullscreen;
        delete Element.prototype.webkitRequestFullscreen;
        Object.defineProperty(Document.prototype, 'fullscreenEnabled', {get: () => false});
        Object.defineProperty(Document.prototype, 'webkitFullscreenEnabled', {get: () => false});
      });
      await startDemo(page, `${base}?sound=0`);
      await page.mouse.move(100, 100);
      check(await page.isHidden('#fullscreen'), 'a full-screen button without full screen');
    });
  }],
  // The pace is the program's own 10 ms, not the screen's: a host that drew one frame per
  // animation frame would run at 60 a second, one that yielded on a timer at about 70. Every
  // present within the 10 ms pace is checked through the median; the whole rate, which a machine
  // short of processor time also lowers, is printed and held to a wide band. So is the share of
  // the page's thread spent in tasks, which is all of it where the host polls the clock.
  ['the real-time run keeps 100 frames a second, resting between them', async () => {
    await withPage(new Set(), async (page, base) => {
      await startDemo(page, `${base}?timing=1`);
      const devtools = await page.context().newCDPSession(page);
      await devtools.send('Performance.enable');
      const metrics = async () => Object.fromEntries(
          (await devtools.send('Performance.getMetrics')).metrics.map(m => [m.name, m.value]));
      const first = await page.evaluate(() => window.ordinelTiming.length);
      const before = await metrics();
      await page.waitForTimeout(5000);
      const after = await metrics();
      const times = await page.evaluate(from => window.ordinelTiming.slice(from), first);
      const intervals = times.slice(1).map((t, i) => t - times[i]).sort((a, b) => a - b);
      const median = intervals[Math.floor(intervals.length / 2)];
      const rate = (times.length - 1) * 1000 / (times[times.length - 1] - times[0]);
      const busy = 100 * (after.TaskDuration - before.TaskDuration) /
                   (after.Timestamp - before.Timestamp);
      console.log(`    ${rate.toFixed(1)} frames a second, median interval ${median.toFixed(2)} ms, ` +
                  `main thread ${busy.toFixed(0)} % busy`);
      check(median >= 9.8 && median <= 10.3, `median interval ${median.toFixed(2)} ms`);
      check(rate >= 90 && rate <= 102, `${rate.toFixed(1)} frames a second`);
      check(busy < 75, `the main thread is ${busy.toFixed(0)} % busy`);
    });
  }],
];

let failed = 0;
for (const [name, run] of cases) {
  if (only.length > 0 && !only.some(word => name.includes(word))) {
    continue;
  }
  try {
    await run();
    console.log(`PASS ${name}`);
  } catch (error) {
    ++failed;
    console.log(`FAIL ${name}: ${error.message}`);
  }
}
process.exit(failed > 0 ? 1 : 0);
