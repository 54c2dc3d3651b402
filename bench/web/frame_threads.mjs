// Where the renderer's and the GPU process's CPU goes on the success
// screen: each thread's CPU (/proc/PID/task/*/schedstat, threads of one name
// summed) in ms a second over each screen's first 2.3 s, and each screen's
// drawn-frame intervals over 50 ms (when, ms after the tap, and how long).
// The game plays its success screens with real touches; the floor
// (raw_scene.html) draws the game's busiest success frame every frame.
// SwiftShader's drawing threads are the GPU process's Thread<N>.
//
//   node bench/web/frame_threads.mjs [game|floor] [phone|'small phone'] [SCREENS]
import { readdirSync, readFileSync } from 'node:fs';
import { startServer } from '../../web/server.mjs';
import { launch, contexts } from '../../web/tests/lib/browser.mjs';
import { openGame, tap, settled, startPlay } from '../../web/tests/lib/game.mjs';
import { gameDir, floorDir, countFrames, busiestScene } from './lib.mjs';

const side = process.argv[2] || 'game';
const phone = process.argv[3] || 'phone';
const screens = Number(process.argv[4] || 4);
if (!['game', 'floor'].includes(side) || !contexts[phone] || !Number.isInteger(screens) || screens < 1 || screens > 8) {
  console.error(`frame_threads.mjs: usage: node bench/web/frame_threads.mjs [game|floor] [phone|'small phone'] [SCREENS, 1 to 8], not '${process.argv.slice(2).join(' ')}'`);
  process.exit(2);
}
const rightAnswers = [2, 4, 1, 4, 3, 2, 1, 4];
const server = await startServer(side === 'game' ? gameDir : floorDir);
const game = side === 'game' ? server : await startServer(gameDir);
const browser = await launch();
const cdp = await browser.newBrowserCDPSession();
const procs = async () => (await cdp.send('SystemInfo.getProcessInfo')).processInfo
  .filter((p) => p.type === 'renderer' || p.type === 'GPU');
function sample(ps) {
  const m = new Map();
  for (const p of ps) {
    let tasks = [];
    try {
      tasks = readdirSync(`/proc/${p.id}/task`);
    } catch {
      continue;  // the process ended
    }
    for (const t of tasks) {
      try {
        const ns = Number(readFileSync(`/proc/${p.id}/task/${t}/schedstat`, 'utf8').split(' ')[0]);
        const comm = readFileSync(`/proc/${p.id}/task/${t}/comm`, 'utf8').trim();
        const k = `${p.type}:${comm.replace(/\d+/g, 'N')}`;
        m.set(k, (m.get(k) || 0) + ns / 1e6);
      } catch {
        // the thread ended meanwhile
      }
    }
  }
  return m;
}
try {
  const options = contexts[phone];
  const context = await browser.newContext(options);
  await context.addInitScript(countFrames);
  let page;
  if (side === 'game') {
    page = await openGame(context, game.url);
    await startPlay(page);
  } else {
    const scene = await busiestScene(browser, game.url, options);
    await context.addInitScript((s) => { window.rawScene = { items: s }; }, scene);
    page = await context.newPage();
    await page.goto(`${server.url.replace(/\/$/, '')}/raw_scene.html`);
    await page.waitForFunction(() => (window.rawScene.frames ?? 0) >= 30, null, { timeout: 60000 });
  }
  const total = new Map();
  let secs = 0;
  for (let i = 0; i < screens; ++i) {
    await page.evaluate(() => { window.__frames.length = 0; });
    const ps = await procs();
    const a = sample(ps), t0 = Date.now();
    const entered = await page.evaluate(() => performance.now());
    if (side === 'game') await tap(page, `answer${rightAnswers[i]}`);
    await page.waitForTimeout(2300);
    const b = sample(ps), dt = (Date.now() - t0) / 1000;
    secs += dt;
    for (const [k, v] of b) total.set(k, (total.get(k) || 0) + v - (a.get(k) || 0));
    const f = await page.evaluate(() => window.__frames);
    const ts = f.filter((x) => x[2] > 0 && x[0] >= entered).map((x) => x[3]);
    const gaps = ts.slice(1).map((t, k) => t - ts[k]).sort((x, y) => x - y);
    const long = ts.slice(1).map((t, k) => [t - entered, t - ts[k]]).filter((x) => x[1] > 50).map((x) => `${x[0].toFixed(0)}:${x[1].toFixed(0)}`);
    console.log(`screen ${i + 1}: drawn ${ts.length}, p95 ${gaps[Math.floor(0.95 * (gaps.length - 1))]?.toFixed(1)}, over 50 ${long.length} (at:ms ${long.join(' ')})`);
    if (side === 'game') {
      await tap(page, 'answer1');
      await settled(page, `ques${i + 2}`);
    }
  }
  const rows = [...total].sort((x, y) => y[1] - x[1]).filter((r) => r[1] / secs > 5);
  for (const [k, v] of rows) console.log(`${(v / secs).toFixed(0).padStart(6)} ms/s  ${k}`);
  console.log(`${([...total.values()].reduce((x, y) => x + y, 0) / secs).toFixed(0).padStart(6)} ms/s  all`);
} finally {
  await browser.close();
  await server.close();
  if (game !== server) await game.close();
}
