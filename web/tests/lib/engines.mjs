// The game's page in each browser engine behind one small interface, so one
// road is played the same way in all of them, every part from Debian and
// npm and nothing downloaded:
//   chromium  Debian's chromium under playwright-core, touch through CDP;
//   firefox   firefox-esr under puppeteer-core over WebDriver BiDi, in a
//             window on Xvfb (WebGL), real touch events (the pref below),
//             sound into a PulseAudio null sink;
//   webkit    WebKitGTK's MiniBrowser under Xvfb, driven by webkit2gtk-driver's
//             WebKitWebDriver through the plain WebDriver protocol, sound
//             into a null sink too; its driver turns touch into mouse
//             events, so it gets the mouse.
//
// A driver: name, goto(url), reload(), evaluate(src, arg) (src: a function's
// source, run in the page on arg; its value, awaited), press(x, y) and
// release() at CSS points, faults() (page errors and console errors so
// far), close().

import { spawn } from 'node:child_process';
import { createServer } from 'node:net';
import { mkdtempSync, rmSync, existsSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { chromium } from 'playwright-core';
import { chromiumPath, chromiumFlags, contexts } from './browser.mjs';

const MINIBROWSER = '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser';

// What each engine needs installed, or null when all is there.
export function missing(name) {
  const need = { firefox: ['/usr/bin/firefox-esr', '/usr/bin/pulseaudio', '/usr/bin/Xvfb'],
    webkit: ['/usr/bin/WebKitWebDriver', MINIBROWSER, '/usr/bin/Xvfb'] }[name] || [];
  const gone = need.filter((f) => !existsSync(f));
  return gone.length ? `${gone.join(', ')} not installed (scripts/web-deps.sh --test installs them)` : null;
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

async function freePort() {
  const s = createServer();
  await new Promise((resolve) => s.listen(0, '127.0.0.1', resolve));
  const { port } = s.address();
  await new Promise((resolve) => s.close(resolve));
  return port;
}

// Ends a process of ours: asked first, killed after 3 s.
export async function stop(p) {
  if (p.exitCode !== null || p.signalCode !== null) return;
  const gone = new Promise((resolve) => p.once('exit', resolve));
  p.kill('SIGTERM');
  let timer;
  await Promise.race([gone, new Promise((resolve) => { timer = setTimeout(() => { p.kill('SIGKILL'); resolve(); }, 3000); })]);
  clearTimeout(timer);
}

// A process of ours, its last error output kept to say why it failed.
function child(cmd, args, options = {}) {
  const p = spawn(cmd, args, { stdio: ['ignore', 'ignore', 'pipe'], ...options });
  p.errors = '';
  p.stderr?.on('data', (b) => { p.errors = (p.errors + b).slice(-4000); });
  p.stop = () => stop(p);
  return p;
}

// An X server of our own: the display it chose (-displayfd), so runs side
// by side never collide.
export async function startXvfb() {
  const x = child('Xvfb', ['-displayfd', '3', '-screen', '0', '1280x1024x24', '-nolisten', 'tcp'],
    { stdio: ['ignore', 'ignore', 'pipe', 'pipe'] });
  const display = await new Promise((resolve, reject) => {
    let got = '';
    x.stdio[3].on('data', (b) => {
      got += b;
      if (got.includes('\n')) resolve(`:${got.trim()}`);
    });
    x.once('exit', () => reject(new Error(`Xvfb ended: ${x.errors}`)));
  });
  return { display, close: () => x.stop() };
}

// A sound server of our own with one null sink: an audio device for the
// browser to play into, on a socket in a folder of ours.
export async function startPulse() {
  const dir = mkdtempSync(path.join(tmpdir(), 'kavessa-pulse-'));
  const socket = path.join(dir, 'native');
  const env = { ...process.env, PULSE_RUNTIME_PATH: dir, PULSE_STATE_PATH: dir, HOME: dir };
  const p = child('pulseaudio', ['-n', '--daemonize=no', '--exit-idle-time=-1', '--use-pid-file=no', '--disable-shm',
    '--load=module-null-sink sink_name=kavessa', `--load=module-native-protocol-unix socket=${socket} auth-anonymous=1`,
    '--log-target=stderr'], { env });
  for (let i = 0; i < 100 && !existsSync(socket); ++i) {
    if (p.exitCode !== null) break;
    await sleep(50);
  }
  if (!existsSync(socket)) throw new Error(`pulseaudio did not start: ${p.errors}`);
  return {
    server: `unix:${socket}`,
    close: async () => { await p.stop(); rmSync(dir, { recursive: true, force: true }); },
  };
}

// Runs src (a function's source) in the page on arg: the same text in every
// engine.
const call = (src) => `return Promise.resolve().then(() => (${src})(arguments[0]))`;

// args: more of chromium's flags.
async function chromiumDriver({ args = [] } = {}) {
  const browser = await chromium.launch({ executablePath: chromiumPath(), headless: true, args: [...chromiumFlags, ...args] });
  const context = await browser.newContext(contexts.phone);
  const page = await context.newPage();
  const faults = [];
  page.on('pageerror', (e) => faults.push(`page error: ${e.message}`));
  page.on('console', (m) => { if (m.type() === 'error') faults.push(`console error: ${m.text()}`); });
  page.on('crash', () => faults.push('renderer crashed'));
  let cdp;
  return {
    name: 'chromium',
    page,
    goto: (url) => page.goto(url),
    reload: () => page.reload(),
    evaluate: (src, arg) => page.evaluate(({ s, a }) => new Function(s)(a), { s: call(src), a: arg }),
    async press(x, y) {
      cdp ??= await context.newCDPSession(page);
      await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x, y, id: 1 }] });
    },
    release: () => cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] }),
    faults: () => faults,
    close: () => browser.close(),
  };
}

async function firefoxDriver() {
  const { default: puppeteer } = await import('puppeteer-core');
  const pulse = await startPulse();
  // In a window on an X server of its own: headless, it has no WebGL here,
  // and on Xvfb it draws with Mesa's llvmpipe as a player's Firefox would
  // with a GPU.
  const x = await startXvfb();
  let browser;
  try {
    browser = await puppeteer.launch({
      browser: 'firefox',
      protocol: 'webDriverBiDi',
      executablePath: '/usr/bin/firefox-esr',
      headless: false,
      env: { ...process.env, PULSE_SERVER: pulse.server, DISPLAY: x.display },
      // Touches as a phone sends them.
      extraPrefsFirefox: { 'dom.w3c_touch_events.enabled': 1 },
    });
  } catch (e) {
    await pulse.close();
    await x.close();
    throw e;
  }
  const page = await browser.newPage();
  await page.setViewport({ width: 390, height: 844, deviceScaleFactor: 3, hasTouch: true, isMobile: true });
  const faults = [];
  page.on('pageerror', (e) => faults.push(`page error: ${e.message}`));
  page.on('console', (m) => { if (m.type() === 'error') faults.push(`console error: ${m.text()}`); });
  return {
    name: 'firefox',
    goto: (url) => page.goto(url),
    reload: () => page.reload(),
    evaluate: (src, arg) => page.evaluate((s, a) => new Function(s)(a), call(src), arg),
    press: (x, y) => page.touchscreen.touchStart(x, y),
    release: () => page.touchscreen.touchEnd(),
    faults: () => faults,
    close: async () => { await browser.close().catch(() => {}); await pulse.close(); await x.close(); },
  };
}

// The standard WebDriver protocol over fetch: all the game's tests need of it.
async function webkitDriver() {
  // A sound device as a player's phone has: with none, its GStreamer tries
  // ALSA on every wake of the sound and fails there.
  const pulse = await startPulse();
  const x = await startXvfb();
  const port = await freePort();
  const driver = child('WebKitWebDriver', [`--port=${port}`], { env: { ...process.env, DISPLAY: x.display, PULSE_SERVER: pulse.server } });
  const base = `http://127.0.0.1:${port}`;
  async function wd(method, where, body) {
    const res = await fetch(base + where, {
      method, headers: { 'Content-Type': 'application/json' }, body: body === undefined ? undefined : JSON.stringify(body),
    });
    const j = await res.json();
    if (j.value && j.value.error) {
      // A crashed or hung page says why only on the browser's own output.
      const said = j.value.error === 'invalid session id' && driver.errors ? `\nthe browser's last output:\n${driver.errors.slice(-2000)}` : '';
      throw new Error(`WebDriver ${method} ${where}: ${j.value.error}: ${j.value.message}${said}`);
    }
    return j.value;
  }
  let session;
  try {
    for (let i = 0; ; ++i) {
      try {
        await fetch(`${base}/status`);
        break;
      } catch (e) {
        if (i > 100 || driver.exitCode !== null) throw new Error(`WebKitWebDriver did not start: ${driver.errors}`);
        await sleep(50);
      }
    }
    // No browserName (the driver knows none but its own); --automation or
    // the session never starts.
    session = (await wd('POST', '/session', { capabilities: { alwaysMatch: {
      'webkitgtk:browserOptions': { binary: MINIBROWSER, args: ['--automation'] } } } })).sessionId;
    await wd('POST', `/session/${session}/window/rect`, { width: 420, height: 900 });
  } catch (e) {
    await driver.stop();
    await x.close();
    await pulse.close();
    throw e;
  }
  const at = (p) => `/session/${session}${p}`;
  const pointer = (actions) => wd('POST', at('/actions'), { actions: [{ type: 'pointer', id: 'finger', parameters: { pointerType: 'mouse' }, actions }] });
  // Its console does not come back through the driver: the page's own is
  // wrapped after each load (what a load itself throws shows as the game
  // not getting ready).
  const wrap = () => wd('POST', at('/execute/sync'), { script: `
    if (window.__faults) return;
    window.__faults = [];
    const error = console.error.bind(console);
    console.error = (...a) => { window.__faults.push('console error: ' + a.join(' ')); error(...a); };
    addEventListener('error', (e) => window.__faults.push('page error: ' + e.message));
    addEventListener('unhandledrejection', (e) => window.__faults.push('page error: ' + e.reason));`, args: [] });
  const faults = [];
  const collect = async () => { faults.push(...((await wd('POST', at('/execute/sync'), { script: 'return window.__faults || []', args: [] })) || [])); };
  return {
    name: 'webkit',
    async goto(url) { await wd('POST', at('/url'), { url }); await wrap(); },
    async reload() { await collect().catch(() => {}); await wd('POST', at('/refresh'), {}); await wrap(); },
    async evaluate(src, arg) {
      const r = await wd('POST', at('/execute/async'), {
        script: `const done = arguments[arguments.length - 1];
          (function () { ${call(src)}; }).call(null, arguments[0]).then((v) => done({ v }), (e) => done({ e: String(e && e.stack || e) }));`,
        args: [arg ?? null],
      });
      if (r && r.e) throw new Error(r.e);
      return r ? r.v : r;
    },
    press: (x, y) => pointer([{ type: 'pointerMove', x: Math.round(x), y: Math.round(y), duration: 0 }, { type: 'pointerDown', button: 0 }]),
    release: () => pointer([{ type: 'pointerUp', button: 0 }]),
    faults: () => faults,
    async close() {
      await collect().catch(() => {});
      await wd('DELETE', at('')).catch(() => {});
      await driver.stop();
      await x.close();
      await pulse.close();
    },
  };
}

// options: { args } for chromium.
export function openEngine(name, options) {
  return { chromium: chromiumDriver, firefox: firefoxDriver, webkit: webkitDriver }[name](options);
}
