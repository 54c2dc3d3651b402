// The main road in the engines players' browsers run on besides Chromium
// (whose road runs once, through nginx over https: nginx.test.mjs): WebKit
// (every iPhone and iPad browser) and Gecko (Firefox), each through its own
// automation and its own kind of input.

import { test } from 'node:test';
import { startServer } from '../server.mjs';
import { checkBuilt, gameDir } from './lib/game.mjs';
import { missing, openEngine } from './lib/engines.mjs';
import { mainRoad } from './lib/road.mjs';

checkBuilt();

// WebKitGTK 2.50's web audio has flaky crashes of its own (mended upstream
// later), and a page went down once in a full run just as the sound woke.
// One such crash is told and the road played again in a new browser; a
// second one fails.
const crashed = (e) => /page crash or hang/.test(e.message);

for (const name of ['firefox', 'webkit']) {
  test(`${name}: title, a right answer and its cheer, Next, a hint kept across a reload, then offline`, { skip: missing(name) ?? false }, async (t) => {
    for (let tries = name === 'webkit' ? 2 : 1; ; ) {
      try {
        await road(t, name);
        return;
      } catch (e) {
        if (--tries === 0 || !crashed(e)) throw e;
        t.diagnostic(`${name}: played again after ${e.message}`);
      }
    }
  });
}

async function road(t, name) {
  const server = await startServer(gameDir);
  const started = Date.now();
  let d;
  // The server is closed whatever fails, the browser's start included:
  // left listening, it keeps this file's process, and the whole run, alive.
  try {
    d = await openEngine(name);
    const f = await mainRoad(d, server.url, () => server.close());
    t.diagnostic(`${name}: the road in ${(f.roadMs / 1000).toFixed(1)} s (${((Date.now() - started) / 1000).toFixed(1)} s with the browser's start); ` +
      `sound running ${f.startMs} ms after the first touch's end, woken ${f.wakeMs} ms after a touch's end`);
  } finally {
    await d?.close();
    await server.close().catch(() => {});
  }
}
