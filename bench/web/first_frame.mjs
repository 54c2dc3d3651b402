// First frame after navigation: from the start of the navigation to the end
// of the first animation-frame callback that drew anything, for the game's
// page (the title screen) and the floor page raw_page.html (the title's
// backdrop), on a phone and a desktop window. Cold is a fresh profile;
// warm is the same page opened again (the game's service worker now serves
// it; the floor's files come from the HTTP cache, revalidated); offline is
// the game with the network gone, held against the floor warm (a page with
// no service worker cannot open offline). Rounds alternate game and floor;
// the figures are medians.
//
//   node bench/web/first_frame.mjs [ROUNDS]

import { startServer } from '../../web/server.mjs';
import { launch, contexts } from '../../web/tests/lib/browser.mjs';
import { gameDir, floorDir, median, ratio, machine, countFrames, workerReady } from './lib.mjs';

const rounds = Number(process.argv[2] || 5);
const game = await startServer(gameDir);
const floor = await startServer(floorDir);
const browser = await launch();
const firstFrame = async (page, url) => {
  await page.goto(url);
  await page.waitForFunction(() => window.__firstFrame !== undefined, null, { timeout: 30000 });
  return page.evaluate(() => window.__firstFrame);
};

try {
  await machine(browser);
  for (const screen of ['phone', 'desktop']) {
    const t = { game: { cold: [], warm: [], offline: [] }, floor: { cold: [], warm: [] } };
    for (let i = 0; i < rounds; ++i) {
      for (const side of i % 2 ? ['floor', 'game'] : ['game', 'floor']) {
        const context = await browser.newContext(contexts[screen]);
        await context.addInitScript(countFrames);
        const page = await context.newPage();
        if (side === 'game') {
          t.game.cold.push(await firstFrame(page, game.url));
          await workerReady(page);
          t.game.warm.push(await firstFrame(page, game.url));
          await context.setOffline(true);
          t.game.offline.push(await firstFrame(page, game.url));
        } else {
          t.floor.cold.push(await firstFrame(page, floor.url + 'raw_page.html'));
          t.floor.warm.push(await firstFrame(page, floor.url + 'raw_page.html'));
        }
        await context.close();
      }
    }
    console.log(`${screen}: game cold ${t.game.cold.map((x) => x.toFixed(0)).join(' ')}, warm ${t.game.warm.map((x) => x.toFixed(0)).join(' ')}, ` +
      `offline ${t.game.offline.map((x) => x.toFixed(0)).join(' ')}; floor cold ${t.floor.cold.map((x) => x.toFixed(0)).join(' ')}, ` +
      `warm ${t.floor.warm.map((x) => x.toFixed(0)).join(' ')} (ms)`);
    ratio(`first frame, cold, ${screen}`, median(t.game.cold), median(t.floor.cold), 1.3);
    ratio(`first frame, warm, ${screen}`, median(t.game.warm), median(t.floor.warm), 1.3);
    ratio(`first frame, offline (floor warm), ${screen}`, median(t.game.offline), median(t.floor.warm), 1.3);
  }
} finally {
  await browser.close();
  await game.close();
  await floor.close();
}
