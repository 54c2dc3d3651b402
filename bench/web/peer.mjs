// The game against its peer, a Phaser page (bench/web/peer) drawing the same
// title and success screen from the game's own files, and the floor, plain
// SDL2 pages (raw_page.html: the title's backdrop; raw_scene.html: the
// success screen's busiest frame, every frame). All in one browser, pages
// alternating round by round; figures are medians with their ranges.
//
// - First frame after navigation, cold, on a 3x and a 2x phone: local, and
//   under Chromium's emulated networks (CDP Network.emulateNetworkConditions,
//   the page's and its workers' requests), with the bytes the server sent
//   by then. The peer's first frame is the end of the frame that drew its
//   title; the game's and the floor's the end of the first callback that
//   drew.
// - First-visit bytes in all, counted at the server (the game's decoding
//   workers and service worker included), and the code among them.
// - The success screen: intervals between the animation-frame timestamps
//   of frames that drew, and the CPU of the renderer and GPU processes
//   (/proc/PID/task/*/schedstat) over the screen's first 2.3 s; beside the
//   floor's busiest frame, "one picture": raw_scene.html drawing only the
//   screen's full-screen backdrop every frame, the least a page that draws
//   its canvas anew each frame can do.
//
//   node bench/web/peer.mjs [--frames] [ROUNDS]      (npm ci in bench/web/peer first)
//
// --frames measures only the success screen's frames (no first frames, no
// bytes): the part that needs several rounds on a quiet machine.

import { mkdtempSync, symlinkSync, rmSync, readFileSync, writeFileSync, existsSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { brotliCompressSync, constants } from 'node:zlib';
import { startServer } from '../../web/server.mjs';
import { launch, contexts } from '../../web/tests/lib/browser.mjs';
import { openGame, dump, tap, settled, startPlay } from '../../web/tests/lib/game.mjs';
import { repo, gameDir, floorDir, median, machine, countFrames, cpuMs, busiestScene, workerReady } from './lib.mjs';

const args = process.argv.slice(2);
const onlyFrames = args.includes('--frames');
const rest = args.filter((a) => a !== '--frames');
const rounds = Number(rest[0] || 3);
if (rest.length > 1 || !Number.isInteger(rounds) || rounds < 1) {
  console.error(`peer.mjs: usage: node bench/web/peer.mjs [--frames] [ROUNDS], not '${args.join(' ')}'`);
  process.exit(2);
}
const phones = { '3x phone': contexts.phone, '2x phone': contexts['small phone'] };
const networks = {
  local: null,
  '10 Mbit/s 40 ms': { latency: 40, downloadThroughput: 10e6 / 8, uploadThroughput: 5e6 / 8 },
  '1.6 Mbit/s 150 ms': { latency: 150, downloadThroughput: 1.6e6 / 8, uploadThroughput: 0.75e6 / 8 },
};
const screenMs = 2300;  // the success screen's button slides in for 2000 ms
const rightAnswers = [2, 4, 1, 4, 3, 2, 1, 4];

// The peer's site: its page, Phaser (with a brotli copy, as a static host
// serves it) and the game's art.
function peerSite() {
  const src = path.join(repo, 'bench/web/peer');
  const phaser = path.join(src, 'node_modules/phaser/dist/phaser.min.js');
  if (!existsSync(phaser)) throw new Error('no Phaser: run npm ci in bench/web/peer (scripts/web-bench.sh does)');
  const dir = mkdtempSync(path.join(os.tmpdir(), 'kavessa-peer-'));
  for (const f of ['index.html', 'peer.js']) symlinkSync(path.join(src, f), path.join(dir, f));
  const bytes = readFileSync(phaser);
  writeFileSync(path.join(dir, 'phaser.min.js'), bytes);
  for (const f of ['phaser.min.js', 'peer.js']) {
    writeFileSync(path.join(dir, `${f}.br`), brotliCompressSync(readFileSync(path.join(dir, f)),
      { params: { [constants.BROTLI_PARAM_QUALITY]: 11 } }));
  }
  symlinkSync(path.join(gameDir, 'assets'), path.join(dir, 'assets'));
  return { dir, remove: () => rmSync(dir, { recursive: true, force: true }) };
}

const sum = (sent) => sent.reduce((n, r) => n + r.bytes, 0);
const isCode = (p) => /\.(wasm|js)$/.test(p);
const show = (xs, digits = 0) => {
  const s = [...xs].sort((a, b) => a - b);
  return `${median(s).toFixed(digits)} (${s[0].toFixed(digits)} to ${s[s.length - 1].toFixed(digits)})`;
};
async function quiet(server, ms = 1000) {
  for (let n = -1; n !== server.sent.length;) {
    n = server.sent.length;
    await new Promise((r) => setTimeout(r, ms));
  }
}

const site = peerSite();
const game = await startServer(gameDir);
const peer = await startServer(site.dir);
const floor = await startServer(floorDir);
const browser = await launch();
const cdp = await browser.newBrowserCDPSession();
const pids = async () => (await cdp.send('SystemInfo.getProcessInfo')).processInfo
  .filter((p) => p.type === 'renderer' || p.type === 'GPU').map((p) => p.id);

const sides = {
  game: { server: game, url: () => game.url, first: () => window.__firstFrame },
  peer: { server: peer, url: () => peer.url, first: () => window.peer?.firstFrame },
  floor: { server: floor, url: () => floor.url + 'raw_page.html', first: () => window.__firstFrame },
};
const order = (i) => [['game', 'peer', 'floor'], ['peer', 'floor', 'game'], ['floor', 'game', 'peer']][i % 3];

// One cold visit: the first frame (ms) and the bytes sent by then; `all`
// also waits for the page to have everything (the game's worker keeping
// every file) and counts every byte.
async function visit(side, options, network, all) {
  const s = sides[side];
  const context = await browser.newContext(options);
  await context.addInitScript(countFrames);
  const page = await context.newPage();
  if (network) {
    const throttle = async (target) => {
      const session = await context.newCDPSession(target);
      await session.send('Network.enable');
      await session.send('Network.emulateNetworkConditions', { offline: false, ...network });
    };
    await throttle(page);
    page.on('worker', (w) => throttle(w).catch(() => {}));
  }
  s.server.reset();
  await page.goto(s.url());
  await page.waitForFunction(s.first, null, { timeout: 120000, polling: 10 });
  const first = await page.evaluate(s.first);
  const toFirst = sum(s.server.sent);
  let inAll = null, code = null;
  if (all) {
    if (side === 'game') await workerReady(page);
    if (side === 'peer') await page.waitForFunction(() => window.peer.loaded, null, { timeout: 60000 });
    await quiet(s.server);
    inAll = sum(s.server.sent);
    code = sum(s.server.sent.filter((r) => isCode(r.path)));
  }
  await context.close();
  return { first, toFirst, inAll, code };
}

// Screens of frames: per screen, the drawn frames' intervals and the CPU
// (renderer and GPU process) per second.
async function frames(side, options, screens, scene) {
  const context = await browser.newContext(options);
  await context.addInitScript(countFrames);
  const out = [];
  let page;
  if (side === 'game') {
    page = await openGame(context, game.url);
    await startPlay(page);
  } else if (side === 'peer') {
    page = await context.newPage();
    await page.goto(peer.url);
    await page.waitForFunction(() => window.peer.loaded, null, { timeout: 60000 });
  } else {
    // One picture: the content line and the backdrop, the scene's first object.
    const items = side === 'one picture' ? scene.split('\n').slice(0, 2).join('\n') : scene;
    await context.addInitScript((s) => { window.rawScene = { items: s }; }, items);
    page = await context.newPage();
    const floorSite = floor.url.replace(/\/$/, '');
    await page.goto(`${floorSite}/raw_scene.html`);
    await page.waitForFunction(() => (window.rawScene.frames ?? 0) >= 30, null, { timeout: 60000 });
  }
  for (let i = 0; i < screens; ++i) {
    await page.evaluate(() => { window.__frames.length = 0; });
    const p = await pids();
    const c0 = cpuMs(p), t0 = Date.now();
    const entered = await page.evaluate(() => performance.now());
    if (side === 'game') await tap(page, `answer${rightAnswers[i]}`);
    if (side === 'peer') await page.evaluate(() => window.peer.success());
    await page.waitForTimeout(screenMs);
    const cpu = (cpuMs(p) - c0) / ((Date.now() - t0) / 1000);
    const f = await page.evaluate(() => window.__frames);
    const ts = f.filter((x) => x[2] > 0 && x[0] >= entered).map((x) => x[3]);
    const gaps = ts.slice(1).map((t, k) => t - ts[k]);
    const sorted = [...gaps].sort((a, b) => a - b);
    out.push({ p95: sorted[Math.floor(0.95 * (sorted.length - 1))], med: median(gaps), over50: gaps.filter((g) => g > 50).length,
      over33: gaps.filter((g) => g > 34).length, drawn: ts.length, cpu });
    if (side === 'game') {
      const d = await dump(page);
      if (d.scene !== 'next') throw new Error(`not on the success screen after ${screenMs} ms: ${d.scene}`);
      await tap(page, 'answer1');
      await settled(page, `ques${i + 2}`);
    }
  }
  await context.close();
  return out;
}

try {
  await machine(browser);
  console.log(`load average at start: ${os.loadavg().map((x) => x.toFixed(1)).join(' ')}`);
  for (const [phone, options] of Object.entries(phones)) {
    // First frames and bytes.
    for (const [net, network] of Object.entries(onlyFrames ? {} : networks)) {
      const t = { game: [], peer: [], floor: [] };
      for (let i = 0; i < rounds; ++i) {
        for (const side of order(i)) t[side].push(await visit(side, options, network, net === 'local' && i === 0));
      }
      // Bytes by the first frame only locally: throttled, the server has
      // sent more than the browser has let through.
      for (const side of ['game', 'peer', 'floor']) {
        console.log(`${phone}, ${net}, ${side}: first frame ${show(t[side].map((x) => x.first))} ms` +
          (network ? '' : `, ${(median(t[side].map((x) => x.toFirst)) / 1e3).toFixed(0)} kB sent by then`));
      }
      const g = median(t.game.map((x) => x.first)), p = median(t.peer.map((x) => x.first));
      console.log(`RATIO first frame, cold, ${net}, ${phone}: game/peer = ${(g / p).toFixed(2)} (${g.toFixed(0)} against ` +
        `${p.toFixed(0)} ms; floor ${median(t.floor.map((x) => x.first)).toFixed(0)} ms; target <= 1.0)`);
      if (net === 'local') {
        const [gb, pb, fb] = ['game', 'peer', 'floor'].map((s) => t[s][0]);
        console.log(`RATIO first-visit bytes, ${phone}: game/peer = ${(gb.inAll / pb.inAll).toFixed(2)} (${(gb.inAll / 1e3).toFixed(0)} ` +
          `against ${(pb.inAll / 1e3).toFixed(0)} kB; floor ${(fb.inAll / 1e3).toFixed(0)} kB; target <= 1.0)`);
        console.log(`code (wasm and js, as sent), ${phone}: game ${(gb.code / 1e3).toFixed(0)} kB (target <= 600), ` +
          `peer ${(pb.code / 1e3).toFixed(0)} kB, floor ${(fb.code / 1e3).toFixed(0)} kB`);
      }
    }

    // The success screen's frames.
    const scene = await busiestScene(browser, game.url, options);
    const f = { game: [], peer: [], floor: [], 'one picture': [] };
    for (let i = 0; i < rounds; ++i) {
      for (const side of [...order(i), 'one picture']) f[side].push(...await frames(side, options, side === 'game' ? 4 : 2, scene));
    }
    for (const side of Object.keys(f)) {
      const x = f[side];
      console.log(`${phone}, success screen, ${side}: ${x.length} screens, drawn-frame interval median ` +
        `${show(x.map((s) => s.med), 1)} ms, p95 ${show(x.map((s) => s.p95), 1)} ms, over 50 ms ${show(x.map((s) => s.over50))} ` +
        `a screen, frames drawn ${show(x.map((s) => s.drawn))}; renderer+GPU CPU ${show(x.map((s) => s.cpu))} ms a second`);
    }
    const g = f.game, p = f.peer;
    console.log(`RATIO success screen, ${phone}: drawn-frame interval p95 ${median(g.map((s) => s.p95)).toFixed(1)} ms ` +
      `(target <= 36), worst screen ${Math.max(...g.map((s) => s.over50))} over 50 ms (target <= 1); renderer+GPU CPU ` +
      `game/peer = ${(median(g.map((s) => s.cpu)) / median(p.map((s) => s.cpu))).toFixed(2)}`);
  }
  console.log(`load average at end: ${os.loadavg().map((x) => x.toFixed(1)).join(' ')}`);
} finally {
  await browser.close();
  await game.close();
  await peer.close();
  await floor.close();
  site.remove();
}
