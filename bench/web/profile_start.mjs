// Where the game's first frame goes: one warm load on a phone under the
// JavaScript/WebAssembly sampling profiler (CDP Profiler), self time summed
// by function in the first frame's span, and the page's own timestamps.
// Build with --profiling-funcs for WebAssembly names.
//
//   node bench/web/profile_start.mjs [SITE] [cold]

import { startServer } from '../../web/server.mjs';
import { launch, contexts } from '../../web/tests/lib/browser.mjs';
import { countFrames, workerReady } from './lib.mjs';

const site = process.argv[2] || 'build/web';
const cold = process.argv[3] === 'cold';
const server = await startServer(site);
const browser = await launch();
try {
  const context = await browser.newContext(contexts.phone);
  await context.addInitScript(countFrames);
  const page = await context.newPage();
  if (!cold) {
    await page.goto(server.url);
    await page.waitForFunction(() => window.__firstFrame !== undefined);
    await workerReady(page);
  }
  const cdp = await context.newCDPSession(page);
  await cdp.send('Profiler.enable');
  await cdp.send('Profiler.setSamplingInterval', { interval: 100 });
  await cdp.send('Profiler.start');
  await page.goto(server.url);
  await page.waitForFunction(() => window.__firstFrame !== undefined, null, { timeout: 30000 });
  const { profile } = await cdp.send('Profiler.stop');
  const first = await page.evaluate(() => window.__firstFrame);
  const nav = await page.evaluate(() => JSON.stringify(performance.getEntriesByType('resource').map((r) =>
    [r.name.replace(/^.*\//, ''), Math.round(r.startTime), Math.round(r.responseEnd)])));
  console.log(`first frame ${first.toFixed(0)} ms`);
  console.log(`resources (start, end): ${nav}`);
  const byId = new Map(profile.nodes.map((n) => [n.id, n]));
  const self = new Map();
  const dt = profile.timeDeltas;
  for (let i = 0; i < profile.samples.length; ++i) {
    const n = byId.get(profile.samples[i]);
    const f = n.callFrame.functionName || `(${n.callFrame.url.replace(/^.*\//, '')})`;
    self.set(f, (self.get(f) || 0) + (dt[i + 1] || 0) / 1000);
  }
  const top = [...self.entries()].sort((a, b) => b[1] - a[1]).slice(0, 40);
  for (const [f, ms] of top) console.log(`${ms.toFixed(1).padStart(7)} ms  ${f}`);
  // The callers of a function (KAVESSA_PROFILE_STACKS=name): each stack's time.
  const want = process.env.KAVESSA_PROFILE_STACKS;
  if (want) {
    const parent = new Map();
    for (const n of profile.nodes) for (const c of n.children || []) parent.set(c, n.id);
    const stacks = new Map();
    for (let i = 0; i < profile.samples.length; ++i) {
      let id = profile.samples[i];
      if (byId.get(id).callFrame.functionName !== want) continue;
      const names = [];
      for (; id !== undefined; id = parent.get(id)) names.push(byId.get(id).callFrame.functionName || '?');
      const k = names.slice(0, 14).join(' < ');
      stacks.set(k, (stacks.get(k) || 0) + (dt[i + 1] || 0) / 1000);
    }
    for (const [k, ms] of [...stacks.entries()].sort((a, b) => b[1] - a[1]).slice(0, 8)) console.log(`${ms.toFixed(1)} ms: ${k}`);
  }
} finally {
  await browser.close();
  await server.close();
}
