// The page's life in a browser: pictures decoded by its workers the same
// as by the game itself, played with no network at all after the first
// visit, and hidden and shown again in the middle of a celebration
// (sound and the game's clock stand still meanwhile).

import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, writeFileSync, appendFileSync, cpSync, mkdtempSync, renameSync, rmSync, existsSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { startServer } from '../server.mjs';
import { launch, contexts } from './lib/browser.mjs';
import {
  checkBuilt, gameDir, openGame, dump, find, tap, until, settled, startPlay, consoleLines, shot, workerKeeps,
  artInUse, continueEnabled,
} from './lib/game.mjs';

let browser;

before(async () => {
  checkBuilt();
  browser = await launch();
});

after(async () => {
  await browser?.close();
});

// The title's pictures come from the page's decoding workers: a shot of
// the title must be the same bytes as with every picture decoded by the
// game itself; so must one of the first question, reached on the virtual
// clock, where the game decodes itself what it asked the workers for and
// they have not delivered yet.
test('phone: pictures decoded by the page\'s workers are the ones the game decodes', async () => {
  const server = await startServer(gameDir);
  const shots = {};
  try {
    for (const how of ['workers', 'no-decoder']) {
      const context = await browser.newContext(contexts.phone);
      try {
        const page = await openGame(context, server.url + (how === 'workers' ? '' : '?no-decoder'));
        await settled(page, 'start');
        // The first frame is drawn once the workers' pictures are in.
        if (how === 'workers') await page.waitForFunction(() => window.kavessa.decodedByWorkers() >= 3, null, { timeout: 10000 });
        const run = (script) => page.evaluate((s) => window.kavessa.run(s), script);
        assert.equal((await run('shot /title.png\n')).status, 0);
        const start = find(await dump(page), 'start');
        assert.equal((await run(`tap ${start.x} ${start.y}\nwait 1500\nshot /question.png\n`)).status, 0);
        shots[how] = await page.evaluate(() => ['/title.png', '/question.png'].map((f) => Array.from(window.kavessa.file(f))));
        if (how === 'no-decoder') assert.equal(await page.evaluate(() => window.kavessa.decodedByWorkers()), 0);
        assert.deepEqual(page.faults, []);
      } finally {
        await context.close();
      }
    }
    assert.ok(shots.workers[0].length > 1000);
    assert.ok(Buffer.from(shots.workers[0]).equals(Buffer.from(shots['no-decoder'][0])), 'the title differs');
    assert.ok(Buffer.from(shots.workers[1]).equals(Buffer.from(shots['no-decoder'][1])), 'the first question differs');
  } finally {
    await server.close();
  }
});

test('phone: after the first visit the game starts and plays with no network at all', async () => {
  const server = await startServer(gameDir);
  const context = await browser.newContext(contexts.phone);
  try {
    let page = await openGame(context, server.url, { worker: true });
    const lists = JSON.parse(readFileSync(path.join(gameDir, 'assets.json'), 'utf8'));
    const first = await dump(page);
    // Of the full-screen pictures, only the shape the title screen loaded.
    const art = artInUse(first, lists);
    const other = [...lists.plain, ...lists.dense].filter((f) => !art.includes(f)).map((f) => `assets/${f}`);
    const needed = ['index.html', 'kavessa-trivia.wasm', ...[...lists.common, ...art].map((f) => `assets/${f}`)];

    // The worker has kept every file the game needs, of this density only.
    const kept = await workerKeeps(page, needed);
    assert.deepEqual(kept.filter((f) => other.includes(f)), [], 'art of the other density or shapes kept');

    // No server at all, and the browser offline too.
    await server.close();
    await context.setOffline(true);
    await page.close();
    page = await context.newPage();
    page.on('requestfailed', (r) => page.faults.push(`failed offline: ${r.url()}`));
    await openGame(context, server.url, { page, worker: true });
    let d = await dump(page);
    assert.deepEqual(consoleLines(d).filter((l) => l.startsWith('assets:')), [], 'every file came from the worker');
    await startPlay(page);
    await shot(page, 'phone-offline-question1');
    await tap(page, 'answer2');
    d = await until(page, continueEnabled);
    assert.ok(find(d, 'env1.jpg'), 'the success screen has its backdrop');
    await tap(page, 'answer1');
    d = await settled(page, 'ques2');
    assert.equal(d.state.level, 2);
    assert.deepEqual(page.faults, []);
  } finally {
    await context.close();
    await server.close().catch(() => {});
  }
});

// Offline, the window may take a shape (or a density) the first visit
// never drew: the same phone with its toolbars showing, turned to a
// tablet's shape, or at density 1. Every screen still has its art, from
// the files the worker kept.
test('phone: offline on a shape or density never drawn online, every screen has its art', async () => {
  const server = await startServer(gameDir);
  const context = await browser.newContext(contexts.phone);
  try {
    let page = await openGame(context, server.url, { worker: true });
    const lists = JSON.parse(readFileSync(path.join(gameDir, 'assets.json'), 'utf8'));
    const art = artInUse(await dump(page), lists);
    await workerKeeps(page, ['index.html', ...[...lists.common, ...art].map((f) => `assets/${f}`)]);
    await server.close();
    await context.setOffline(true);
    await page.close();
    for (const { what, viewport, density } of [
      { what: 'toolbars showing', viewport: { width: 390, height: 664 } },
      { what: "a tablet's shape", viewport: { width: 820, height: 1180 } },
      { what: 'density 1', viewport: { width: 390, height: 844 }, density: 1 },
    ]) {
      page = await context.newPage();
      await page.setViewportSize(viewport);
      if (density) {
        const cdp = await context.newCDPSession(page);
        await cdp.send('Emulation.setDeviceMetricsOverride', { ...viewport, deviceScaleFactor: density, mobile: true });
      }
      await openGame(context, server.url, { page, worker: true });
      let d = await startPlay(page);
      await tap(page, 'answer2');
      d = await until(page, continueEnabled);
      await shot(page, `phone-offline-${what}`);
      const lost = consoleLines(d).filter((l) => /^assets:|^image: cannot load/.test(l));
      assert.deepEqual(lost, [], `${what}: ${d.screen.width} x ${d.screen.height}`);
      assert.deepEqual(page.faults, [], what);
      await page.close();
    }
  } finally {
    await context.close();
    await server.close().catch(() => {});
  }
});

// The worker keeps art as the page fetches it, never a failure: a picture
// the server failed once (a 404 in a deploy) is not kept as that failure,
// so offline the screen still has its art.
test('phone: art the server failed once is not kept as the failure; offline the screen has its art', async () => {
  const site = mkdtempSync(path.join(os.tmpdir(), 'kavessa-site-'));
  cpSync(gameDir, site, { recursive: true });
  const server = await startServer(site);
  const context = await browser.newContext(contexts.phone);
  try {
    let page = await openGame(context, server.url, { worker: true });
    const lists = JSON.parse(readFileSync(path.join(gameDir, 'assets.json'), 'utf8'));
    await workerKeeps(page, ['index.html', ...[...lists.common, ...artInUse(await dump(page), lists)].map((f) => `assets/${f}`)]);
    await page.close();

    // The toolbars showing: another shape, fetched through the worker, one
    // of its files failing.
    const failed = 'title-9x16@2x.png';
    const aside = (from, to) => {
      for (const ext of ['', '.br', '.gz']) if (existsSync(path.join(site, 'assets', from + ext))) renameSync(path.join(site, 'assets', from + ext), path.join(site, 'assets', to + ext));
    };
    aside(failed, `${failed}.aside`);
    page = await context.newPage();
    await page.setViewportSize({ width: 390, height: 664 });
    await openGame(context, server.url, { page, worker: true });
    assert.ok(consoleLines(await dump(page)).some((l) => l.includes(`could not fetch ${failed}`)), 'the file failed');
    await page.close();
    aside(`${failed}.aside`, failed);

    await server.close();
    await context.setOffline(true);
    page = await context.newPage();
    await page.setViewportSize({ width: 390, height: 664 });
    await openGame(context, server.url, { page, worker: true });
    const d = await settled(page, 'start');
    assert.deepEqual(consoleLines(d).filter((l) => /^assets:|^image: cannot load/.test(l)), []);
    assert.deepEqual(page.faults, []);
  } finally {
    await context.close();
    await server.close().catch(() => {});
    rmSync(site, { recursive: true, force: true });
  }
});

// A page of one version is served by that version alone: with a newer
// version installed and waiting beside it, a file the older one no longer
// holds (evicted) never comes from the newer one's cache.
test('phone: a page is served only from its own version, a newer one waiting beside it', async () => {
  const site = mkdtempSync(path.join(os.tmpdir(), 'kavessa-site-'));
  cpSync(gameDir, site, { recursive: true });
  const server = await startServer(site);
  const context = await browser.newContext(contexts.phone);
  try {
    const page = await openGame(context, server.url, { worker: true });
    const lists = JSON.parse(readFileSync(path.join(gameDir, 'assets.json'), 'utf8'));
    const art = artInUse(await dump(page), lists);
    await workerKeeps(page, ['index.html', ...[...lists.common, ...art].map((f) => `assets/${f}`)]);
    const file = `assets/${art.find((f) => f.startsWith('env1-'))}`;

    // Version B: that file changed, and a worker of a new version.
    for (const ext of ['.br', '.gz']) rmSync(path.join(site, file + ext), { force: true });
    appendFileSync(path.join(site, file), 'version B');
    const sw = path.join(site, 'sw.js');
    writeFileSync(sw, readFileSync(sw, 'utf8').replace(/const VERSION = "([^"]*)"/, 'const VERSION = "$1-b"'));
    const names = await page.evaluate(async (f) => {
      const reg = await navigator.serviceWorker.getRegistration();
      await reg.update();
      while (!reg.waiting) await new Promise((r) => setTimeout(r, 100));
      const keys = (await caches.keys()).filter((n) => n.startsWith('kavessa-trivia-'));
      const mine = keys.find((n) => !n.endsWith('-b'));
      await (await caches.open(mine)).delete(f);  // evicted from the page's own version
      return keys;
    }, file);
    assert.equal(names.length, 2, 'both versions are kept while the page is open');
    await server.close();
    await context.setOffline(true);
    const got = await page.evaluate(async (f) => {
      try {
        return new TextDecoder().decode((await (await fetch(f)).arrayBuffer()).slice(-9));
      } catch (e) {
        return 'failed';
      }
    }, file);
    assert.notEqual(got, 'version B', 'the page of version A got version B\'s file');
  } finally {
    await context.close();
    await server.close().catch(() => {});
    rmSync(site, { recursive: true, force: true });
  }
});

// Hidden, as when the player switches to another app: the page's sound is
// suspended and the game's clock stands still, so the celebration's timers
// do not all fire at once on coming back. A headless browser never hides a
// page itself, so the page is told it is hidden (the visibility it reads and
// its event) and then frozen, as a phone freezes a page in the background.
test('tablet: sound rests on a still screen; hidden and shown in a celebration, sound and clock pause and resume', async () => {
  const server = await startServer(gameDir);
  const context = await browser.newContext(contexts.tablet);
  try {
    const page = await openGame(context, server.url);
    const cdp = await context.newCDPSession(page);
    // Every state the sound passes through, kept in the page as it changes,
    // so one that lasts less than a look is not missed. States are indices
    // into that list: the current one, and the first of a kind from one on.
    await page.waitForFunction(() => {
      const ctx = window.Module.SDL2?.audioContext;
      if (!ctx) return false;
      window.audioStates = [ctx.state];
      ctx.addEventListener('statechange', () => window.audioStates.push(ctx.state));
      return true;
    }, null, { timeout: 15000 });
    const audioNow = () => page.evaluate(() => window.audioStates.length - 1);
    const audioReaches = async (state, from) => (await page.waitForFunction(({ s, i }) => {
      const at = window.audioStates.indexOf(s, i);
      return at >= 0 && { at };
    }, { s: state, i: from }, { timeout: 5000 })).jsonValue().then((r) => r.at);
    const setHidden = (hidden) => page.evaluate((h) => {
      Object.defineProperty(document, 'hidden', { configurable: true, get: () => h });
      Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => (h ? 'hidden' : 'visible') });
      document.dispatchEvent(new Event('visibilitychange'));
    }, hidden);

    await settled(page, 'start');
    await tap(page, 'start');
    let at = await audioReaches('running', await audioNow());
    await settled(page, 'ques1');
    // A still screen lets the sound rest; the next touch brings it back,
    // for the click it plays.
    at = await audioReaches('suspended', at);
    const tappedAt = performance.now();
    await tap(page, 'answer2');
    at = await audioReaches('running', at);

    let d = await settled(page, 'next');
    const enteredAt = d.events.filter((e) => e.type === 'scene' && e.to === 'next').at(-1).t;
    d = await until(page, (x, t) => x.time_ms >= t + 250, enteredAt);

    at = await audioNow();
    assert.equal(await page.evaluate((i) => window.audioStates[i], at), 'running', 'the cheer is playing');
    await setHidden(true);
    await audioReaches('suspended', at);
    // The game takes the hide in its next frame.
    await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
    const awayFrom = performance.now();
    const hiddenAt = (await dump(page)).time_ms;
    await cdp.send('Page.setWebLifecycleState', { state: 'frozen' });
    await new Promise((r) => setTimeout(r, 2500));
    await cdp.send('Page.setWebLifecycleState', { state: 'active' });
    await page.waitForTimeout(300);
    // Game time: at most the frame that was under way.
    assert.ok((await dump(page)).time_ms - hiddenAt <= 34, 'the clock ran while hidden');
    at = await audioNow();
    const shownAt = performance.now();
    await setHidden(false);
    await audioReaches('running', at);

    // The clock goes on from where it stood: since the right answer, no more
    // game time than the real time the page was shown, and the continue
    // button, which slides in for 2000 ms of it, is not in before then.
    await page.waitForTimeout(200);
    d = await dump(page);
    const shownFor = performance.now() - tappedAt - (shownAt - awayFrom);
    assert.ok(d.time_ms - enteredAt <= shownFor,
      `the game's clock ran ${d.time_ms - enteredAt} ms in the ${Math.round(shownFor)} ms the page was shown`);
    assert.ok(!continueEnabled(d) || d.time_ms - enteredAt >= 2000, 'the celebration ran on while hidden');
    d = await until(page, continueEnabled);
    assert.ok(d.time_ms - enteredAt >= 2000);
    await tap(page, 'answer1');
    await settled(page, 'ques2');
    assert.deepEqual(page.faults, []);
  } finally {
    await context.close();
    await server.close();
  }
});

// A page the browser really hides gets no animation frames until it is
// shown again, so the game sees the hide and the show only together, on
// the frame after it. Its clock must still stand still for the time
// hidden: here the page is hidden, the main thread held (no frame can run)
// and the page shown again, all in one go.
test('tablet: hidden with no frame between hide and show, the game\'s clock stands still', async () => {
  const server = await startServer(gameDir);
  const context = await browser.newContext(contexts.tablet);
  try {
    const page = await openGame(context, server.url);
    await startPlay(page);
    const t0 = await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => {
      const before = JSON.parse(JSON.stringify(window.kavessa.dump().time_ms));
      const set = (h) => {
        Object.defineProperty(document, 'hidden', { configurable: true, get: () => h });
        Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => (h ? 'hidden' : 'visible') });
        document.dispatchEvent(new Event('visibilitychange'));
      };
      set(true);
      const until = performance.now() + 3000;
      while (performance.now() < until) { /* hidden: the browser runs no frame */ }
      set(false);
      resolve(before);
    })));
    const shownAt = Date.now();
    await page.waitForTimeout(500);
    const d = await dump(page);
    const shownFor = Date.now() - shownAt;
    // The time shown (and the frame under way at the hide), never the 3 s hidden.
    assert.ok(d.time_ms - t0 <= shownFor + 100,
      `the game's clock ran ${d.time_ms - t0} ms in the ${shownFor} ms the page was shown`);
    assert.ok(d.time_ms > t0, 'the game plays on once shown');
    assert.deepEqual(page.faults, []);
  } finally {
    await context.close();
    await server.close();
  }
});
