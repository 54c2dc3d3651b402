// CPU of the page's renderer process while the game's title screen stands
// still for 10 s, against an empty page that runs an animation-frame loop
// and nothing else (what any page pays to be called every frame). Each
// measurement is a browser of its own with the one page, on a phone; the
// figure is the CPU time of its renderer processes (every thread, from
// /proc/PID/task/*/schedstat) over 10 s of wall time, after 2 s to settle.
// The GPU process (SwiftShader here) is shown beside it. Rounds alternate
// game and floor; the figures are medians.
//
//   node bench/web/idle_cpu.mjs [ROUNDS]

import { startServer } from '../../web/server.mjs';
import { launch, contexts } from '../../web/tests/lib/browser.mjs';
import { gameDir, median, ratio, machine, cpuMs } from './lib.mjs';

const rounds = Number(process.argv[2] || 3);
const seconds = 10;
const server = await startServer(gameDir);
const floorPage = '<!doctype html><meta name="viewport" content="width=device-width">' +
  '<title>animation-frame loop</title><script>requestAnimationFrame(function f() { requestAnimationFrame(f); });</script>';

async function measure(side) {
  const browser = await launch();
  try {
    const context = await browser.newContext(contexts.phone);
    await context.route('**/floor.html', (route) => route.fulfill({ contentType: 'text/html', body: floorPage }));
    const page = await context.newPage();
    if (side === 'game') {
      await page.goto(server.url + '?no-worker');
      await page.evaluate(() => window.kavessa.ready);
    } else {
      await page.goto(server.url + 'floor.html');
    }
    await page.waitForTimeout(2000);
    const cdp = await browser.newBrowserCDPSession();
    const pids = async (type) => (await cdp.send('SystemInfo.getProcessInfo')).processInfo
      .filter((p) => p.type === type).map((p) => p.id);
    const renderers = await pids('renderer'), gpu = await pids('GPU');
    const r0 = cpuMs(renderers), g0 = cpuMs(gpu), t0 = Date.now();
    await new Promise((r) => setTimeout(r, seconds * 1000));
    const wall = (Date.now() - t0) / 1000;
    return { renderer: (cpuMs(renderers) - r0) / wall * seconds, gpu: (cpuMs(gpu) - g0) / wall * seconds };
  } finally {
    await browser.close();
  }
}

try {
  const probe = await launch();
  await machine(probe);
  await probe.close();
  const t = { game: [], floor: [] };
  for (let i = 0; i < rounds; ++i) {
    for (const side of i % 2 ? ['floor', 'game'] : ['game', 'floor']) t[side].push(await measure(side));
  }
  const show = (xs) => xs.map((x) => `${x.renderer.toFixed(0)}/${x.gpu.toFixed(0)}`).join(' ');
  console.log(`renderer/GPU CPU ms in ${seconds} s: game ${show(t.game)}; floor ${show(t.floor)}`);
  ratio(`renderer CPU, title still ${seconds} s, phone`, median(t.game.map((x) => x.renderer)),
    median(t.floor.map((x) => x.renderer)), 1.5, `ms CPU`, 0);
  ratio(`GPU process CPU, title still ${seconds} s, phone (shown, no target)`, median(t.game.map((x) => x.gpu)),
    median(t.floor.map((x) => x.gpu)), '-', `ms CPU`, 0);
} finally {
  await server.close();
}
