// The main thread of the game's page from navigation to its first frame, in
// Chromium's trace: each top-level task's kind and the time it took, and the
// page's own console lines. One warm load on a phone (cold with "cold"; the
// desktop window with KAVESSA_SCREEN=desktop).
//
//   node bench/web/trace_start.mjs [SITE] [cold|warm] [PAGE]

import { startServer } from '../../web/server.mjs';
import { launch, contexts } from '../../web/tests/lib/browser.mjs';
import { countFrames, workerReady } from './lib.mjs';

const site = process.argv[2] || 'build/web';
const cold = process.argv[3] === 'cold';
const at = process.argv[4] || '';  // a page other than the game's, e.g. raw_page.html
const server = await startServer(site);
const browser = await launch();
try {
  const context = await browser.newContext(contexts[process.env.KAVESSA_SCREEN || 'phone']);
  await context.addInitScript(countFrames);
  const page = await context.newPage();
  if (!cold) {
    await page.goto(server.url + at);
    await page.waitForFunction(() => window.__firstFrame !== undefined);
    if (!at) await workerReady(page);
  }
  const cdp = await context.newCDPSession(page);
  const events = [];
  cdp.on('Tracing.dataCollected', (e) => events.push(...e.value));
  const done = new Promise((r) => cdp.once('Tracing.tracingComplete', r));
  await cdp.send('Tracing.start', {
    transferMode: 'ReportEvents',
    traceConfig: { includedCategories: ['devtools.timeline', 'v8', 'v8.wasm', 'blink', 'loading', 'gpu', 'disabled-by-default-devtools.timeline'] },
  });
  await page.goto(server.url + at);
  await page.waitForFunction(() => window.__firstFrame !== undefined, null, { timeout: 30000 });
  const first = await page.evaluate(() => window.__firstFrame);
  // A mark in the trace at a known performance.now(): the trace's clock.
  const mark = await page.evaluate(() => { console.timeStamp('kavessa-sync'); return performance.now(); });
  await cdp.send('Tracing.end');
  await done;
  // The renderer's main thread: of the threads named CrRendererMain, the
  // busiest; times from its navigationStart (else the page's time origin).
  const mains = events.filter((e) => e.name === 'thread_name' && e.args?.name === 'CrRendererMain');
  const count = (m) => events.filter((e) => e.pid === m.pid && e.tid === m.tid && e.ph === 'X').length;
  const main = mains.sort((a, b) => count(b) - count(a))[0];
  const sync = events.find((e) => e.name === 'TimeStamp' && e.args?.data?.message === 'kavessa-sync');
  const t0 = sync.ts - mark * 1000;
  const onMain = events.filter((e) => e.pid === main.pid && e.tid === main.tid && e.ph === 'X' && e.ts >= t0);
  console.log(`first frame ${first.toFixed(0)} ms; ${events.length} events, ${onMain.length} on the main thread`);
  // Long events (over 3 ms) in order, with their children over 3 ms.
  const long = onMain.filter((e) => e.dur > 3000).sort((a, b) => a.ts - b.ts);
  for (const e of long) {
    const at = (e.ts - t0) / 1000;
    if (at > first + 5) break;
    const what = e.args?.data?.url?.replace(/^.*\//, '') || e.args?.data?.functionName || e.args?.data?.type || '';
    console.log(`${at.toFixed(1).padStart(7)} +${(e.dur / 1000).toFixed(1).padStart(6)} ms  ${e.name} ${what}`);
  }
} finally {
  await browser.close();
  await server.close();
}
