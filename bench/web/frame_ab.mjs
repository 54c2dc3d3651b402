// The success screen's busiest frame callbacks (1000 to 1400 ms after the
// answer, the callbacks that drew) of several builds of the page, held
// against each other in one browser: each site's page in a context of its
// own, the success screens played in turn (screen i of every site before
// screen i + 1, the order reversed every other screen), so that the
// machine's load, which moves the figure by more than most changes do, falls
// on all of them alike. Prints each site's median, quartiles, mean and
// slowest; no floor, no ratio (frame_callback.mjs gives those). Beside
// them, over each screen's first 2 s: the intervals between the animation-
// frame timestamps of frames that drew (p95, the most over 50 ms on one
// screen), the frames drawn in a screen's first 500 ms (its entry) and
// all the callbacks' time, where uploads that land on the animation's
// frames show.
//
//   node bench/web/frame_ab.mjs SITE SITE... (SCREENS: how many, 16 unless set, 20 at most;
//   PHONE: the kind of screen, 'phone' (3x) unless set, or 'small phone' (2x))

import { startServer } from '../../web/server.mjs';
import { launch, contexts } from '../../web/tests/lib/browser.mjs';
import { openGame, tap, until, settled, startPlay, continueEnabled } from '../../web/tests/lib/game.mjs';
import { median, countFrames, isolated } from './lib.mjs';
const sites = process.argv.slice(2);
const rightAnswers = [2, 4, 1, 4, 3, 2, 1, 4, 3, 3, 1, 4, 4, 1, 3, 2, 1, 2, 4, 3];
const screens = Number(process.env.SCREENS || 16);
const phone = process.env.PHONE || 'phone';
if (sites.length === 0) {
  console.error('frame_ab.mjs: name the sites to compare (folders of built pages)');
  process.exit(2);
}
if (!Number.isInteger(screens) || screens < 1 || screens > rightAnswers.length) {
  console.error(`frame_ab.mjs: SCREENS must be a whole number from 1 to ${rightAnswers.length}, not '${process.env.SCREENS}'`);
  process.exit(2);
}
if (!contexts[phone]) {
  console.error(`frame_ab.mjs: PHONE must be one of ${Object.keys(contexts).join(', ')}, not '${phone}'`);
  process.exit(2);
}
const browser = await launch();
const runs = [];
try {
  for (const s of sites) {
    const server = await startServer(s, isolated);
    const context = await browser.newContext(contexts[phone]);
    await context.addInitScript(countFrames);
    const page = await openGame(context, server.url);
    await startPlay(page);
    runs.push({ s, server, context, page, busiest: [], gaps: [], over50: [], entry: [], spent: [] });
  }
  for (let i = 0; i < screens; ++i) {
    for (const r of (i % 2 ? [...runs].reverse() : runs)) {
      const { page } = r;
      await page.evaluate(() => { window.__frames.length = 0; });
      await tap(page, `answer${rightAnswers[i]}`);
      const entered = await page.evaluate(() => performance.now());
      await until(page, continueEnabled);
      const frames = await page.evaluate(() => window.__frames);
      r.busiest.push(...frames.filter((f) => f[2] > 0 && f[0] >= entered + 1000 && f[0] < entered + 1400).map((f) => f[1]));
      const screen = frames.filter((f) => f[0] >= entered && f[0] < entered + 2000);
      const ts = screen.filter((f) => f[2] > 0).map((f) => f[3]);
      const gaps = ts.slice(1).map((t, k) => t - ts[k]);
      r.gaps.push(...gaps);
      r.over50.push(gaps.filter((g) => g > 50).length);
      // The screen's entry: from the tap to its drawn frame 500 ms in.
      r.entry.push(ts.filter((t) => t < ts[0] + 500).length);
      r.spent.push(screen.reduce((a, f) => a + f[1], 0));
      await tap(page, 'answer1');
      await settled(page, `ques${i + 2}`);
    }
  }
  for (const r of runs) {
    const b = r.busiest, q = (f) => [...b].sort((x, y) => x - y)[Math.floor(f * (b.length - 1))];
    console.log(`${r.s}: n=${b.length} median ${median(b).toFixed(3)} p25 ${q(0.25).toFixed(3)} p75 ${q(0.75).toFixed(3)} mean ${(b.reduce((a, c) => a + c, 0) / b.length).toFixed(3)} slowest ${Math.max(...b).toFixed(2)}`);
    const g = [...r.gaps].sort((x, y) => x - y);
    console.log(`${r.s}: drawn-frame interval median ${median(g).toFixed(1)} p95 ${g[Math.floor(0.95 * (g.length - 1))].toFixed(1)} ms, ` +
      `most over 50 ms on a screen ${Math.max(...r.over50)} (median ${median(r.over50)}); frames drawn in a screen's first 500 ms ` +
      `${median(r.entry)} (median); callbacks per screen ${median(r.spent).toFixed(1)} ms (median)`);
  }
} finally {
  for (const r of runs) { await r.context.close(); await r.server.close(); }
  await browser.close();
}
