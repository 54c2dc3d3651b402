// The browser's frame callback on the success screen's busiest frames, on a
// phone: the game played through eight success screens, every animation-
// frame callback timed; the busiest are those 1000 to 1400 ms after the
// right answer (the three bursts' particles all out, the button sliding in;
// the engine's own figure takes its frame at 1166 ms). The floor is
// raw_scene.html drawing the
// same objects, as the game's dump shows them 1166 ms into a success screen,
// every animation frame. The figures are medians of the callbacks' times.
//
//   node bench/web/frame_callback.mjs

import { startServer } from '../../web/server.mjs';
import { launch, contexts } from '../../web/tests/lib/browser.mjs';
import { openGame, tap, until, settled, startPlay, continueEnabled } from '../../web/tests/lib/game.mjs';
import { gameDir, median, ratio, machine, countFrames, floorWithAssets, isolated, busiestScene } from './lib.mjs';

const rightAnswers = [2, 4, 1, 4, 3, 2, 1, 4];  // questions 1 to 8
// The busiest stretch of a success screen: all three bursts' particles out
// (the third burst starts 1000 ms after entry), the button sliding in.
const peakFrom = 1000, peakTo = 1400;

const server = await startServer(gameDir, isolated);
const browser = await launch();
const floor = floorWithAssets();
const floorServer = await startServer(floor.dir, isolated);
try {
  await machine(browser);

  // The game, played: the frames of eight success screens.
  let context = await browser.newContext(contexts.phone);
  await context.addInitScript(countFrames);
  let page = await openGame(context, server.url);
  await startPlay(page);
  const busiest = [];
  let all = 0;
  for (const [i, answer] of rightAnswers.entries()) {
    await page.evaluate(() => { window.__frames.length = 0; });
    await tap(page, `answer${answer}`);
    const entered = await page.evaluate(() => performance.now());
    await until(page, continueEnabled);
    const frames = await page.evaluate(() => window.__frames);
    all += frames.length;
    // Only callbacks that drew: the game's clock runs at 30 frames a
    // second, so every other animation frame only looks at the time.
    busiest.push(...frames.filter((f) => f[2] > 0 && f[0] >= entered + peakFrom && f[0] < entered + peakTo).map((f) => f[1]));
    await tap(page, 'answer1');
    await settled(page, `ques${i + 2}`);
  }
  await context.close();

  // The same moment of a success screen, on the virtual clock, as a list.
  const items = (await busiestScene(browser, server.url, contexts.phone)).split('\n');

  // The floor drawing that list every frame.
  context = await browser.newContext(contexts.phone);
  await context.addInitScript(countFrames);
  await context.addInitScript((s) => { window.rawScene = { items: s }; }, items.join('\n'));
  page = await context.newPage();
  page.on('console', (m) => { if (m.type() === 'error') console.log(`floor: ${m.text()}`); });
  await page.goto(floorServer.url + 'raw_scene.html');
  await page.waitForFunction(() => (window.rawScene.frames ?? 0) >= 240, null, { timeout: 60000 });
  const floorFrames = await page.evaluate(() => window.__frames.filter((f) => f[2] > 0).slice(60).map((f) => f[1]));
  const floorDraws = await page.evaluate(() => Math.max(...window.__frames.map((f) => f[2])));
  await context.close();

  console.log(`game: ${all} frames of eight success screens, ${busiest.length} of them ${peakFrom} to ${peakTo} ms after ` +
    `the answer: median ${median(busiest).toFixed(2)} ms, slowest ${Math.max(...busiest).toFixed(2)} ms`);
  console.log(`floor: ${items.length - 1} objects, ${floorDraws} draw calls a frame, ${floorFrames.length} frames: ` +
    `median ${median(floorFrames).toFixed(2)} ms, slowest ${Math.max(...floorFrames).toFixed(2)} ms`);
  ratio('frame callback, busiest success-screen frame, phone', median(busiest), median(floorFrames), 1.1, 'ms', 2);
} finally {
  await browser.close();
  await server.close();
  await floorServer.close();
  floor.remove();
}
