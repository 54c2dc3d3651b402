// What a first visit downloads, compressed as served (gzip by the test
// server, as any web server would; 304 for a copy the browser holds), per
// kind of screen, counted by the server: everything the page and its
// service worker fetch, headers included, from a fresh profile. For the
// game, up to the title screen and in all (once the worker keeps every file
// for offline play and the network is quiet); and whether any art of the
// other density came down. For the floor page raw_page.html, in all.
//
//   node bench/web/page_bytes.mjs

import { startServer } from '../../web/server.mjs';
import { launch, contexts } from '../../web/tests/lib/browser.mjs';
import { openGame } from '../../web/tests/lib/game.mjs';
import { gameDir, floorDir, machine, assetLists, workerReady } from './lib.mjs';

const game = await startServer(gameDir);
const floor = await startServer(floorDir);
const browser = await launch();
const lists = assetLists();
const sum = (sent) => sent.reduce((n, r) => n + r.bytes, 0);
const mb = (n) => `${(n / 1e6).toFixed(2)} MB`;
const kind = (p) => (/\.wasm$/.test(p) ? 'wasm' : /\.(js|html|json|webmanifest)$/.test(p) ? 'code' : /\/fonts\//.test(p) ? 'fonts'
  : /\.mp3$/.test(p) ? 'sounds' : /^\/icons\//.test(p) ? 'icons' : 'art');

async function quiet(server, ms = 1000) {
  for (let n = -1; n !== server.sent.length;) {
    n = server.sent.length;
    await new Promise((r) => setTimeout(r, ms));
  }
}

try {
  await machine(browser);
  for (const [name, options] of Object.entries(contexts)) {
    game.reset();
    let context = await browser.newContext(options);
    const page = await openGame(context, game.url, { worker: true });
    const toTitle = sum(game.sent);
    await workerReady(page);
    await quiet(game);
    const dense = await page.evaluate(() => window.kavessa.dump().image_suffix === '@2x');
    await context.close();
    const other = new Set((dense ? lists.plain : lists.dense).map((f) => `/assets/${f}`));
    const by = {};
    for (const r of game.sent) by[kind(r.path)] = (by[kind(r.path)] || 0) + r.bytes;
    const otherArt = game.sent.filter((r) => other.has(r.path)).length;
    console.log(`game, ${name} (${dense ? '@2x' : 'plain'} art): ${mb(sum(game.sent))} in all, ${mb(toTitle)} to the title; ` +
      `${Object.entries(by).map(([k, v]) => `${k} ${(v / 1e3).toFixed(0)} kB`).join(', ')}; ${game.sent.length} responses ` +
      `(${game.sent.filter((r) => r.status === 304).length} of them 304); art of the other density: ${otherArt} files`);
    console.log(`RATIO first visit, ${name}: ${mb(sum(game.sent))} (${sum(game.sent)} bytes) in all (target <= 3 MB), ${mb(toTitle)} to the title`);

    floor.reset();
    context = await browser.newContext(options);
    const raw = await context.newPage();
    await raw.goto(floor.url + 'raw_page.html');
    await raw.waitForFunction(() => (window.rawPage?.frames ?? 0) >= 1, null, { timeout: 20000 });
    await quiet(floor, 500);
    await context.close();
    console.log(`floor, ${name}: ${mb(sum(floor.sent))}: ${floor.sent.map((r) => `${r.path} ${(r.bytes / 1e3).toFixed(0)} kB`).join(', ')}`);
  }
} finally {
  await browser.close();
  await game.close();
  await floor.close();
}
