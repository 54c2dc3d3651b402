// Where the success screen's frame callbacks go: the game played through
// success screens on a phone under the JavaScript/WebAssembly sampling
// profiler (CDP Profiler), then the samples taken inside an animation-frame
// callback 1000 to 1400 ms after the answer (all of them with
// KAVESSA_PROFILE_ALL=1) summed by function, self and inclusive; or, with
// KAVESSA_COUNT_CALLS=1, the WebGL calls a drawing callback makes counted
// by name. Build the page with
// --profiling-funcs for WebAssembly names.
//
//   node bench/web/profile_frames.mjs [SITE] [SCREENS]

import { startServer } from '../../web/server.mjs';
import { launch, contexts } from '../../web/tests/lib/browser.mjs';
import { openGame, tap, until, settled, startPlay, continueEnabled } from '../../web/tests/lib/game.mjs';
import { countFrames, isolated, median } from './lib.mjs';

const site = process.argv[2] || 'build/web';
const screens = Number(process.argv[3] || 8);
const rightAnswers = [2, 4, 1, 4, 3, 2, 1, 4];

// Every WebGL call of a callback that drew, counted by name.
function countCalls() {
  window.__calls = new Map();
  window.__callFrames = 0;
  let calls = new Map();
  for (const P of [window.WebGLRenderingContext, window.WebGL2RenderingContext]) {
    if (!P) continue;
    for (const f of Object.getOwnPropertyNames(P.prototype)) {
      const d = Object.getOwnPropertyDescriptor(P.prototype, f);
      if (typeof d.value !== 'function') continue;
      const o = d.value;
      P.prototype[f] = function (...a) { calls.set(f, (calls.get(f) || 0) + 1); return o.apply(this, a); };
    }
  }
  const raf = window.requestAnimationFrame.bind(window);
  window.requestAnimationFrame = (cb) => raf((ts) => {
    calls = new Map();
    try {
      cb(ts);
    } finally {
      if ((calls.get('drawArrays') || 0) + (calls.get('drawElements') || 0) > 0) {
        window.__callFrames++;
        for (const [k, v] of calls) window.__calls.set(k, (window.__calls.get(k) || 0) + v);
      }
    }
  });
}

const server = await startServer(site, isolated);
const browser = await launch();
try {
  const context = await browser.newContext(contexts.phone);
  const counting = process.env.KAVESSA_COUNT_CALLS === '1';
  await context.addInitScript(counting ? countCalls : countFrames);
  // The busiest stretch's callbacks run through a function of their own
  // name, so its samples can be told from the rest.
  if (!counting) {
    await context.addInitScript(() => {
      window.__peakFrom = Infinity;
      window.__peakTo = -Infinity;
      const raf = window.requestAnimationFrame;
      const peakFrame = (cb, ts) => cb(ts);
      window.requestAnimationFrame = (cb) => raf((ts) => {
        const t = performance.now();
        return t >= window.__peakFrom && t < window.__peakTo ? peakFrame(cb, ts) : cb(ts);
      });
    });
  }
  const page = await openGame(context, server.url);
  await startPlay(page);
  const cdp = await context.newCDPSession(page);
  await cdp.send('Profiler.enable');
  await cdp.send('Profiler.setSamplingInterval', { interval: 50 });
  const profiles = [];
  const draws = [];
  for (const [i, answer] of rightAnswers.slice(0, screens).entries()) {
    await page.evaluate(() => { if (window.__frames) window.__frames.length = 0; });
    if (!counting) await cdp.send('Profiler.start');
    await tap(page, `answer${answer}`);
    await page.evaluate(() => { window.__peakFrom = performance.now() + 1000; window.__peakTo = window.__peakFrom + 400; });
    await until(page, continueEnabled);
    if (!counting) profiles.push((await cdp.send('Profiler.stop')).profile);
    if (!counting) draws.push(...(await page.evaluate(() => window.__frames.filter((f) => f[2] > 0).map((f) => f[2]))));
    await tap(page, 'answer1');
    await settled(page, `ques${i + 2}`);
  }
  if (counting) {
    const n = await page.evaluate(() => window.__callFrames);
    const calls = await page.evaluate(() => [...window.__calls.entries()]);
    console.log(`${n} drawing callbacks; WebGL calls per drawing callback:`);
    for (const [k, v] of calls.sort((a, b) => b[1] - a[1])) console.log(`${(v / n).toFixed(1).padStart(8)}  ${k}`);
  } else {
    console.log(`draw calls per drawing callback: median ${median(draws)}`);
    const self = new Map(), incl = new Map();
    let inFrames = 0;
    for (const profile of profiles) {
      const byId = new Map(profile.nodes.map((n) => [n.id, n]));
      const parent = new Map();
      for (const n of profile.nodes) for (const c of n.children || []) parent.set(c, n.id);
      const name = (n) => n.callFrame.functionName || `(${n.callFrame.url.replace(/^.*\//, '')})`;
      const dt = profile.timeDeltas;
      for (let i = 0; i < profile.samples.length; ++i) {
        const ms = (dt[i + 1] || 0) / 1000;
        const names = [];
        for (let id = profile.samples[i]; id !== undefined; id = parent.get(id)) names.push(name(byId.get(id)));
        // Only inside the page's animation-frame callbacks (Emscripten's main loop runner).
        if (!names.includes(process.env.KAVESSA_PROFILE_ALL === '1' ? 'runIter' : 'peakFrame')) continue;
        inFrames += ms;
        self.set(names[0], (self.get(names[0]) || 0) + ms);
        for (const f of new Set(names)) incl.set(f, (incl.get(f) || 0) + ms);
      }
    }
    console.log(`${inFrames.toFixed(1)} ms in frame callbacks over ${profiles.length} success screens`);
    console.log('-- self');
    for (const [f, ms] of [...self.entries()].sort((a, b) => b[1] - a[1]).slice(0, 45))
      console.log(`${ms.toFixed(1).padStart(7)} ms ${(100 * ms / inFrames).toFixed(1).padStart(5)} %  ${f}`);
    console.log('-- inclusive');
    for (const [f, ms] of [...incl.entries()].sort((a, b) => b[1] - a[1]).slice(0, 70))
      console.log(`${ms.toFixed(1).padStart(7)} ms ${(100 * ms / inFrames).toFixed(1).padStart(5)} %  ${f}`);
  }
} finally {
  await browser.close();
  await server.close();
}
