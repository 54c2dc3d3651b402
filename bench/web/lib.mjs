// What the browser benchmarks share: the pages' places, a count of every
// animation-frame callback (start, duration, WebGL draw calls) put into a
// page before its scripts run, medians and the RATIO lines.
//
// The harness of web/tests (its server, browser and game driving) is used
// as it is; playwright-core comes from web/tests/node_modules, so run
// `npm ci` there first (scripts/web-bench.sh does).

import { mkdtempSync, symlinkSync, rmSync, readFileSync, readdirSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { workerKeeps, artInUse, openGame, dump, find } from '../../web/tests/lib/game.mjs';

export const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
export const gameDir = process.env.KAVESSA_WEB_DIR || path.join(repo, 'build/web');
export const floorDir = process.env.KAVESSA_WEB_BENCH_DIR || path.join(repo, 'build/web-bench/page');

// Served cross-origin isolated, a page's performance.now() counts in 5 us
// steps rather than 100 us ones: frame callbacks take well under a
// millisecond.
export const isolated = { headers: { 'Cross-Origin-Opener-Policy': 'same-origin', 'Cross-Origin-Embedder-Policy': 'require-corp' } };

export const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  const n = s.length;
  return n === 0 ? NaN : n % 2 ? s[(n - 1) / 2] : (s[n / 2 - 1] + s[n / 2]) / 2;
};

export function ratio(what, game, floor, target, unit = 'ms', digits = 1) {
  const r = game / floor;
  console.log(`RATIO ${what}: game/floor = ${r.toFixed(2)} (${game.toFixed(digits)} ${unit} against ` +
    `${floor.toFixed(digits)} ${unit}; target <= ${target})`);
  return r;
}

export async function machine(browser) {
  const cpus = os.cpus();
  console.log(`machine: ${cpus.length} cores (${cpus[0]?.model ?? '?'}), ${os.type()} ${os.release()}, ` +
    `Chromium ${browser.version()} headless, WebGL on SwiftShader`);
}

// Put into a page before its own scripts: every animation-frame callback
// timed, with the WebGL draw calls it made; window.__frames holds
// [start, duration, draws, the frame's own timestamp] each, window.__firstFrame the end of the first
// callback that drew anything (ms since the navigation began).
export function countFrames() {
  window.__frames = [];
  let draws = 0;
  for (const P of [window.WebGLRenderingContext, window.WebGL2RenderingContext]) {
    if (!P) continue;
    for (const f of ['drawArrays', 'drawElements']) {
      const o = P.prototype[f];
      P.prototype[f] = function (...a) { draws++; return o.apply(this, a); };
    }
  }
  const raf = window.requestAnimationFrame.bind(window);
  window.requestAnimationFrame = (cb) => raf((ts) => {
    draws = 0;
    const t0 = performance.now();
    try {
      cb(ts);
    } finally {
      const t1 = performance.now();
      window.__frames.push([t0, t1 - t0, draws, ts]);
      if (draws > 0 && window.__firstFrame === undefined) window.__firstFrame = t1;
    }
  });
}

// A folder served as one site: the floor pages and the game's assets beside
// them (symbolic links), for a floor page that draws the game's art.
export function floorWithAssets() {
  const dir = mkdtempSync(path.join(os.tmpdir(), 'kavessa-floor-'));
  for (const f of ['raw_scene.html', 'raw_scene.js', 'raw_scene.wasm']) symlinkSync(path.join(floorDir, f), path.join(dir, f));
  symlinkSync(path.join(gameDir, 'assets'), path.join(dir, 'assets'));
  return { dir, remove: () => rmSync(dir, { recursive: true, force: true }) };
}

export const assetLists = () => JSON.parse(readFileSync(path.join(gameDir, 'assets.json'), 'utf8'));

// The CPU time (ms) of processes so far, every thread counted, from
// /proc/PID/task/*/schedstat (nanoseconds on the CPU).
export function cpuMs(pids) {
  let ns = 0;
  for (const pid of pids) {
    let tasks = [];
    try {
      tasks = readdirSync(`/proc/${pid}/task`);
    } catch {
      continue;  // the process ended
    }
    for (const t of tasks) {
      try {
        ns += Number(readFileSync(`/proc/${pid}/task/${t}/schedstat`, 'utf8').split(' ')[0]);
      } catch {
        // the thread ended meanwhile
      }
    }
  }
  return ns / 1e6;
}

// Until the game's service worker controls the page and keeps every file
// the page uses (the shell and the art of the page's density).
export async function workerReady(page) {
  const lists = assetLists();
  const d = await page.evaluate(() => window.kavessa.dump());
  await workerKeeps(page, ['index.html', 'kavessa-trivia.wasm',
    ...[...lists.common, ...artInUse(d, lists)].map((f) => `assets/${f}`)]);
}

const fonts = { 'marker felt': 'assets/fonts/ComicNeue-Bold.otf', chalkduster: 'assets/fonts/CabinSketch-Bold.ttf' };
// The objects a frame draws, bottom to top, placed as the engine places them
// (each ancestor's position, scale and opacity applied), one line each.
export function sceneOf(d) {
  const lines = [`content ${d.content.width} ${d.content.height}`];
  const n = (v) => Number(v).toFixed(3);
  const walk = (o, p) => {
    if (!o || !o.visible) return;
    const q = { x: p.x + p.sx * o.x, y: p.y + p.sy * o.y, sx: p.sx * o.scale_x, sy: p.sy * o.scale_y, a: p.a * o.opacity };
    if (q.a <= 0) return;
    if (o.type === 'group') {
      for (const c of o.children) walk(c, q);
    } else if (o.type === 'image' || o.type === 'button') {
      const t = o.tint || [1, 1, 1];
      lines.push(`image assets/${o.file || o.image} ${n(q.x)} ${n(q.y)} ${n(o.width)} ${n(o.height)} ${n(q.sx)} ${n(q.sy)} ${n(q.a)} ${t.map(n).join(' ')}`);
    } else if (o.type === 'text') {
      lines.push(`text ${fonts[o.font]} ${o.size} ${o.wrap ?? 0} ${n(q.x)} ${n(q.y)} ${n(q.sx)} ${n(q.sy)} ${n(q.a)} ${o.color.map(n).join(' ')} ${o.text.replace(/\n/g, ' ')}`);
    } else if (o.type === 'rect') {
      lines.push(`rect ${n(q.x)} ${n(q.y)} ${n(o.width)} ${n(o.height)} ${n(q.sx)} ${n(q.sy)} ${n(q.a)} ${o.fill.map(n).join(' ')} ${o.radius}`);
    }
  };
  for (const o of d.stage) walk(o, { x: 0, y: 0, sx: 1, sy: 1, a: 1 });
  return lines;
}

// The busiest moment of a success screen (1166 ms in), as raw_scene.html's list.
export async function busiestScene(browser, url, options) {
  const context = await browser.newContext(options);
  const page = await openGame(context, url);
  let d = await dump(page);
  const start = find(d, 'start');
  await page.evaluate((s) => window.kavessa.run(s), `tap ${start.x} ${start.y}\nwait 400\n`);
  d = await dump(page);
  const right = find(d, 'answer2');
  const run = await page.evaluate((s) => window.kavessa.run(s), `tap ${right.x} ${right.y}\nwait 1166\ndump -\n`);
  await context.close();
  const peak = JSON.parse(run.output);
  if (peak.scene !== 'next') throw new Error(`the script did not reach the success screen: ${peak.scene}`);
  return sceneOf(peak).join('\n');
}
