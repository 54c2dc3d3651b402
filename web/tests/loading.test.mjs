// What the page shows before the game is up: the bytes received on a slow
// network from the first paint, and a plain message, not a black page,
// when the game cannot start (no WebGL, no WebAssembly, a file that does
// not come, an abort); a notice when storage is refused; the page's
// description; the game's console lines at their levels.

import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startServer } from '../server.mjs';
import { launch, contexts } from './lib/browser.mjs';
import { checkBuilt, gameDir, openGame, settled, startPlay, shot, darkShares } from './lib/game.mjs';

let server, browser;

before(async () => {
  checkBuilt();
  server = await startServer(gameDir);
  browser = await launch();
});

after(async () => {
  await browser?.close();
  await server?.close();
});

// Records, from the page's first animation frame on, what the loading
// display shows: visible or not, and the progress bar's fraction.
const recordLoading = () => {
  window.loadingSeen = [];
  let watched = false;
  const look = () => {
    const box = document.getElementById('loading');
    const bar = document.getElementById('loading-bar');
    if (box) {
      const spoken = document.getElementById('loading-spoken');
      window.loadingSeen.push({
        shown: !box.hidden && getComputedStyle(box).display !== 'none', at: bar.value / bar.max,
        spoken: spoken.textContent,
      });
      // Every spoken line, also those said and replaced within one frame
      // (code already fetched by the page's preload comes in one burst).
      if (!watched) {
        watched = true;
        new MutationObserver(() => {
          if (!window.kavessa || !window.kavessa.started) {
            window.loadingSeen.push({ shown: false, at: bar.value / bar.max, spoken: spoken.textContent });
          }
        }).observe(spoken, { childList: true, characterData: true, subtree: true });
      }
    }
    if (!window.kavessa || !window.kavessa.started) requestAnimationFrame(look);
  };
  requestAnimationFrame(look);
  addEventListener('DOMContentLoaded', () => window.kavessa.ready.then(() => { window.kavessa.started = true; }));
};

// The shown problem's text, or null while none is shown.
const problemText = (page) => page.evaluate(() => {
  const p = document.getElementById('problem');
  return p && !p.hidden ? p.innerText : null;
});

// A shot with most of it lit: the message lies on the title's colours.
async function notBlack(page, name) {
  const [dark] = await darkShares(page, await shot(page, name));
  assert.ok(dark < 0.05, `${Math.round(dark * 100)} % of the page is black`);
}

test('phone on a slow network: the loading display shows the bytes received from the first paint', async () => {
  const context = await browser.newContext(contexts.phone);
  try {
    const page = await context.newPage();
    await page.addInitScript(recordLoading);
    const cdp = await context.newCDPSession(page);
    await cdp.send('Network.enable');
    // 10 Mbit/s down, 40 ms each way: a phone on a fair mobile network.
    await cdp.send('Network.emulateNetworkConditions', {
      offline: false, latency: 40, downloadThroughput: 1.25e6, uploadThroughput: 0.5e6,
    });
    await page.goto(`${server.url}?no-worker`, { waitUntil: 'commit' });
    await page.waitForFunction(() => window.loadingSeen && window.loadingSeen.length > 0);
    // A screen reader finds the bar by its role and name, and a status line;
    // looked for first, as the game may be up by the time a screenshot is.
    await page.getByRole('progressbar', { name: 'Loading the game' }).waitFor({ timeout: 2000 });
    assert.match(await page.getByRole('status').filter({ hasText: /Loading the game/ }).first().textContent(), /Loading the game/);
    await notBlack(page, 'phone-loading');
    await page.waitForFunction(() => window.kavessa && window.kavessa.started, null, { timeout: 60000 });
    const seen = await page.evaluate(() => window.loadingSeen);
    const description = await page.evaluate(() => document.querySelector('meta[name="description"]')?.content);

    assert.ok(seen[0].shown, 'the display is up at the first frame the page draws');
    const fractions = seen.filter((s) => s.shown).map((s) => s.at);
    // Bytes, as they come: many steps between nothing and nearly all.
    const steps = new Set(fractions.map((f) => f.toFixed(2)));
    assert.ok(steps.size >= 10, `the bar moved in ${steps.size} steps: ${[...steps].join(' ')}`);
    assert.ok(Math.max(...fractions) >= 0.9, `it reached ${Math.max(...fractions)}`);
    assert.ok(fractions.every((f) => f >= 0 && f <= 1));
    // Spoken in quarters, not at every chunk.
    const spoken = [...new Set(seen.map((s) => s.spoken))];
    assert.deepEqual(spoken.slice(0, 2), ['Loading the game', 'Loading the game: 25 percent'], spoken.join(' | '));
    assert.ok(spoken.length <= 4, spoken.join(' | '));
    // Gone once the title is drawn.
    assert.equal(await page.evaluate(() => document.getElementById('loading').hidden), true);
    assert.ok(description && description.includes('Kavessa'), 'the page describes itself');
    assert.equal(await problemText(page), null);
  } finally {
    await context.close();
  }
});

// The game cannot start: each way, a message saying what is wrong and
// what to try, on the title's colours, never a black page.
for (const { what, says, setUp } of [
  {
    what: 'no WebGL',
    says: /no WebGL[\s\S]*hardware acceleration/,
    setUp: async () => {
      const b = await launch(['--disable-webgl', '--disable-3d-apis']);
      return { browser: b, context: await b.newContext(contexts.phone) };
    },
  },
  {
    what: 'no WebAssembly',
    says: /cannot run WebAssembly/,
    setUp: async () => {
      const context = await browser.newContext(contexts.phone);
      await context.addInitScript(() => { delete window.WebAssembly; });
      return { context };
    },
  },
  {
    what: 'the game\'s code does not come',
    says: /did not come \(kavessa-trivia\.wasm: HTTP 404\)/,
    setUp: async () => {
      const context = await browser.newContext(contexts.phone);
      await context.route('**/kavessa-trivia.wasm', (r) => r.fulfill({ status: 404, body: 'gone' }));
      return { context };
    },
  },
  {
    what: 'the game\'s code is broken (an abort)',
    says: /stopped with an error/,
    setUp: async () => {
      const context = await browser.newContext(contexts.phone);
      await context.route('**/kavessa-trivia.wasm', (r) => r.fulfill({
        status: 200, contentType: 'application/wasm', body: Buffer.from('not a WebAssembly module at all'),
      }));
      return { context };
    },
  },
]) {
  test(`phone, ${what}: a message, not a black page`, async () => {
    const { browser: own, context } = await setUp();
    try {
      const page = await context.newPage();
      await page.goto(`${server.url}?no-worker`);
      await page.waitForFunction(() => !document.getElementById('problem').hidden, null, { timeout: 20000 });
      const text = await problemText(page);
      assert.match(text, /cannot start/);
      assert.match(text, says);
      // Said at once to a screen reader, with a button to try again; the
      // loading display is gone from it.
      assert.match(await page.getByRole('alert').innerText(), says);
      assert.equal(await page.getByRole('button', { name: 'Reload' }).count(), 1);
      assert.equal(await page.getByRole('progressbar').count(), 0);
      await notBlack(page, `phone-cannot-start-${what.replace(/[^a-z]+/gi, '-')}`);
    } finally {
      await context.close();
      await own?.close();
    }
  });
}

test('phone, storage refused: a notice over the game, which plays on; console lines at their levels', async () => {
  const context = await browser.newContext(contexts.phone);
  try {
    await context.addInitScript(() => {
      IDBFactory.prototype.open = () => { throw new DOMException('the user denied storage', 'SecurityError'); };
    });
    const page = await context.newPage();
    const lines = [];
    page.on('console', (m) => lines.push({ type: m.type(), text: m.text() }));
    await openGame(context, server.url, { page });
    await settled(page, 'start');
    const notice = await page.evaluate(() => {
      const n = document.getElementById('notice');
      return n.hidden ? null : n.textContent;
    });
    assert.match(notice ?? '', /does not let the game keep your lifeline counts/);
    await shot(page, 'phone-storage-refused');
    await startPlay(page);

    // The game's ordinary lines are information, what it could not do a
    // warning; nothing is said of an icon the page does not use.
    const info = lines.filter((l) => l.type === 'info').map((l) => l.text);
    assert.ok(info.some((t) => /^ads: init /.test(t)), info.join('\n'));
    assert.ok(lines.some((l) => l.type === 'warning' && /storage: IndexedDB cannot be used/.test(l.text)),
      lines.map((l) => `${l.type} ${l.text}`).join('\n'));
    assert.ok(!lines.some((l) => l.type === 'warning' && /^(ads|skips|removes|hints|scene):/.test(l.text)));
    assert.ok(!lines.some((l) => /icon/.test(l.text)), lines.map((l) => l.text).join('\n'));
  } finally {
    await context.close();
  }
});
