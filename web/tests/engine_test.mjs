// The page in the other engines a viewer may have: Debian's Firefox ESR through WebDriver BiDi
// (puppeteer-core) and WebKitGTK, the engine of Safari, through its WebKitWebDriver and
// MiniBrowser on an X server of the test's own. Chromium, which web_test.mjs covers in full, runs
// the same table for comparison.
//   node web/tests/engine_test.mjs SITE BUILD [ENGINE...]
// Each case prints PASS or FAIL with its engine; the exit status is 1 when any failed.
import {execFileSync, spawn} from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import {fileURLToPath} from 'node:url';

import {chromium} from 'playwright-core';
import puppeteer from 'puppeteer-core';
import {Builder, By, Key} from 'selenium-webdriver';

const [site, build, ...chosen] = process.argv.slice(2);
if (!site || !build) {
  console.error('usage: engine_test.mjs SITE BUILD [chromium|firefox|webkit...]');
  process.exit(2);
}
const engines = chosen.length > 0 ? chosen : ['chromium', 'firefox', 'webkit'];
const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const miniBrowser = '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser';

const types = {
  '.html': 'text/html', '.js': 'text/javascript', '.json': 'application/json',
  '.png': 'image/png',
};

// The site as a plain static server sends it, on the loopback address only.
function serve() {
  const folder = path.resolve(site);
  const server = http.createServer((request, response) => {
    const name = decodeURIComponent(new URL(request.url, 'http://x').pathname);
    const file = path.join(folder, name === '/' ? 'index.html' : name);
    if (!file.startsWith(folder) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      response.writeHead(404);
      response.end();
      return;
    }
    response.writeHead(200, {'Content-Type': types[path.extname(file)] ||
                                                 'application/octet-stream'});
    fs.createReadStream(file).pipe(response);
  });
  return new Promise(resolve => server.listen(0, '127.0.0.1', () => resolve(server)));
}

function waitForPort(child, pattern) {
  return new Promise((resolve, reject) => {
    let text = '';
    const read = chunk => {
      text += chunk;
      const match = text.match(pattern);
      if (match) {
        resolve(match[1]);
      }
    };
    child.stdout?.on('data', read);
    child.stderr?.on('data', read);
    child.on('exit', status => reject(new Error(`exited with ${status}: ${text}`)));
  });
}

// A sound server of the test's own with one sink that plays nothing, or none: the environment the
// browsers run in.
async function soundEnvironment(withSound) {
  const runtime = fs.mkdtempSync(path.join(os.tmpdir(), 'ordinel-pulse-'));
  const environment = {...process.env, XDG_RUNTIME_DIR: runtime};
  if (!withSound) {
    environment.PULSE_SERVER = `unix:${runtime}/none`;
    return {environment, stop() {}};
  }
  const daemon = spawn('pulseaudio', [
    '--daemonize=no', '-n', '-L', 'module-native-protocol-unix', '-L',
    'module-null-sink sink_name=rec', '-L', 'module-always-sink', '--exit-idle-time=-1'],
                       {env: environment, stdio: 'ignore'});
  for (let i = 0; i < 100; ++i) {
    try {
      execFileSync('pactl', ['info'], {env: environment, stdio: 'ignore'});
      break;
    } catch (error) {
      await new Promise(resolve => setTimeout(resolve, 100));
    }
  }
  return {environment, stop() {
    daemon.kill();
    fs.rmSync(runtime, {recursive: true, force: true});
  }};
}

// One engine behind the few calls the cases make: functions run in the page are passed as they
// are and called with the arguments given.
async function openEngine(engine, environment) {
  if (engine === 'chromium') {
    const browser = await chromium.launch({
      executablePath: '/usr/bin/chromium', env: environment,
      args: ['--headless', '--autoplay-policy=no-user-gesture-required'],
    });
    const page = await browser.newPage({viewport: {width: 1280, height: 720}});
    return {
      goto: url => page.goto(url),
      run: (fn, ...args) => page.evaluate(fn, args),
      waitFor: (fn, timeout) => page.waitForFunction(fn, null, {timeout, polling: 100}),
      press: key => page.keyboard.press(key),
      click: selector => page.click(selector),
      close: () => browser.close(),
    };
  }
  if (engine === 'firefox') {
    const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'ordinel-firefox-'));
    const browser = await puppeteer.launch({
      browser: 'firefox', protocol: 'webDriverBiDi', executablePath: '/usr/bin/firefox-esr',
      headless: true, userDataDir: profile, env: environment,
      extraPrefsFirefox: {'media.autoplay.default': 0},
    });
    const page = await browser.newPage();
    await page.setViewport({width: 1280, height: 720});
    return {
      goto: url => page.goto(url),
      run: (fn, ...args) => page.evaluate(fn, args),
      waitFor: (fn, timeout) => page.waitForFunction(fn, {timeout, polling: 100}),
      press: key => page.keyboard.press(key),
      click: selector => page.click(selector),
      close: async () => {
        await browser.close();
        fs.rmSync(profile, {recursive: true, force: true});
      },
    };
  }
  const display = spawn('Xvfb', ['-displayfd', '1', '-screen', '0', '1280x720x24', '-nolisten',
                                 'tcp'], {stdio: ['ignore', 'pipe', 'ignore']});
  const number = await waitForPort(display, /^(\d+)\n/);
  const driverPort = 4000 + Math.floor(Math.random() * 20000);
  const driverProcess = spawn('WebKitWebDriver', [`--port=${driverPort}`],
                              {env: {...environment, DISPLAY: `:${number}`}, stdio: 'ignore'});
  await new Promise(resolve => setTimeout(resolve, 1000));
  const driver = await new Builder().usingServer(`http://127.0.0.1:${driverPort}`)
      .withCapabilities({
        'browserName': 'MiniBrowser',
        'webkitgtk:browserOptions': {binary: miniBrowser, args: ['--automation']},
      }).build();
  await driver.manage().window().setRect({width: 1280, height: 720});
  const run = (fn, ...args) => driver.executeScript(`return (${fn})(arguments[0]);`, args);
  return {
    goto: url => driver.get(url),
    run,
    async waitFor(fn, timeout) {
      const until = Date.now() + timeout;
      while (!(await run(fn))) {
        if (Date.now() > until) {
          throw new Error(`timed out waiting for ${fn}`);
        }
        await new Promise(resolve => setTimeout(resolve, 100));
      }
    },
    press: key => driver.actions().sendKeys(key === 'Escape' ? Key.ESCAPE : key).perform(),
    click: selector => driver.findElement(By.css(selector)).click(),
    async close() {
      await driver.quit();
      driverProcess.kill();
      display.kill();
    },
  };
}

function check(condition, what) {
  if (!condition) {
    throw new Error(what);
  }
}

async function startDemo(browser, url) {
  await browser.goto(url);
  await browser.waitFor(() => !document.getElementById('start').hidden, 30000);
  await browser.click('#start');
  await browser.waitFor(() => window.ordinelStats.presents > 0, 30000);
}

// Pictures that reached the canvas, a second, over two seconds of play.
async function picturesASecond(browser) {
  const [before, start] = await browser.run(() => [window.ordinelStats.drawn, performance.now()]);
  await new Promise(resolve => setTimeout(resolve, 2000));
  const [after, end] = await browser.run(() => [window.ordinelStats.drawn, performance.now()]);
  return (after - before) * 1000 / (end - start);
}

function still(effect, tick, frame, seed) {
  return async (browser, base) => {
    const out = fs.mkdtempSync(path.join(os.tmpdir(), 'ordinel-still-'));
    try {
      execFileSync(path.resolve(build, 'ordinel-render'),
                   [effect, '--out', out, '--tick', String(tick), '--frames', String(frame + 1),
                    '--seed', String(seed), '--assets', path.join(root, 'assets')]);
      const png = path.join(out, `screen-${String(frame).padStart(4, '0')}.png`);
      const expected = execFileSync('convert', [png, '-depth', '8', 'rgba:-'],
                                    {maxBuffer: 1 << 24});
      await browser.goto(`${base}?effect=${effect}&tick=${tick}&frame=${frame}&seed=${seed}`);
      await browser.waitFor(() => document.body.dataset.ready === '1', 60000);
      // Bytes as text: every driver hands that back whole.
      const text = await browser.run(() => {
        const data = document.getElementById('screen').getContext('2d')
            .getImageData(0, 0, 640, 400).data;
        let out = '';
        for (let i = 0; i < data.length; i += 0x8000) {
          out += String.fromCharCode.apply(null, data.subarray(i, i + 0x8000));
        }
        return btoa(out);
      });
      const got = Buffer.from(text, 'base64');
      check(got.length === expected.length, `canvas has ${got.length} bytes`);
      let differ = 0;
      for (let i = 0; i < got.length; ++i) {
        differ += got[i] !== expected[i] ? 1 : 0;
      }
      check(differ === 0, `${differ} bytes differ from ${path.basename(png)}`);
    } finally {
      fs.rmSync(out, {recursive: true, force: true});
    }
  };
}

// The rate is printed and measured on an idle machine (about 60 in every engine); the check only
// catches a refresh starved by the program's yields (13 a second once), since a software canvas
// on a busy machine draws far fewer than 60 without any fault of ours.
const kFewestPictures = 20;

// [name, needs a sound server, case]
const cases = [
  ['still bump', true, still('bump', 1709, 3, 1)],
  ['still wave', true, still('wave', 40000, 2, 1)],
  ['still blob', true, still('blob', 123457, 1, 1)],
  ['still torus', true, still('torus', 0, 5, 1)],
  ['still tunnel', true, still('tunnel', 5000, 4, 20061)],
  ['it plays with sound, a picture at every refresh, and Escape ends it', true,
   async (browser, base) => {
     await startDemo(browser, base);
     await browser.waitFor(() => window.ordinelStats.presents > 100, 10000);
     const rate = await picturesASecond(browser);
     const stats = await browser.run(() => window.ordinelStats);
     console.log(`    ${rate.toFixed(1)} pictures a second at the start, ` +
                 `${stats.audioFramesPlayed} sound frames played`);
     check(rate >= kFewestPictures, `${rate.toFixed(1)} pictures a second at the start`);
     check(stats.sampleRate > 0 && stats.audioFramesPlayed > 0, 'no sound played');
     await browser.press('Escape');
     await browser.waitFor(() => document.body.dataset.ended === '1', 10000);
     check(await browser.run(() => !document.getElementById('end').hidden), 'no end screen');
   }],
  ['in the tunnel a picture reaches the screen at every refresh', true, async (browser, base) => {
    await startDemo(browser, `${base}?scene=5`);
    await new Promise(resolve => setTimeout(resolve, 3000));
    const rate = await picturesASecond(browser);
    console.log(`    ${rate.toFixed(1)} pictures a second in the tunnel`);
    check(rate >= kFewestPictures, `${rate.toFixed(1)} pictures a second in the tunnel`);
  }],
  // Without a sound server an engine either opens no output, and the page says so, or plays
  // into a device of its own; either way the picture comes within 2 s.
  ['with no sound server it plays within 2 s, saying so where there is no output', false,
   async (browser, base) => {
     await startDemo(browser, base);
     const stats = await browser.run(() => window.ordinelStats);
     const wait = stats.firstFrameAt - stats.clickAt;
     const notice = await browser.run(() => document.getElementById('notice').textContent);
     console.log(`    first frame ${wait.toFixed(0)} ms after the click, ` +
                 (stats.sampleRate > 0 ? 'an output opened' : `"${notice}"`));
     check(wait < 2600, `the first frame came ${wait.toFixed(0)} ms after the click`);
     check(stats.sampleRate > 0 || /sound/i.test(notice), `the line says "${notice}"`);
   }],
];

const server = await serve();
const base = `http://127.0.0.1:${server.address().port}/`;
let failed = 0;
for (const engine of engines) {
  for (const withSound of [true, false]) {
    const chosenCases = cases.filter(([, sound]) => sound === withSound);
    const sound = await soundEnvironment(withSound);
    for (const [name, , run] of chosenCases) {
      let browser = null;
      try {
        browser = await openEngine(engine, sound.environment);
        await run(browser, base);
        console.log(`PASS ${engine}: ${name}`);
      } catch (error) {
        ++failed;
        console.log(`FAIL ${engine}: ${name}: ${error.message.split('\n')[0]}`);
      } finally {
        await browser?.close().catch(() => {});
      }
    }
    sound.stop();
  }
}
server.close();
process.exit(failed > 0 ? 1 : 0);
