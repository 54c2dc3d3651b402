// The lifeline counts in the browser's storage: kept across a reload, a
// browser restart and a browser killed once a save was reported; every box
// old or new after a renderer killed in the middle of saves; two tabs that
// never overwrite each other; storage refused, with play going on.

import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, rmSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { startServer } from '../server.mjs';
import { launch, launchPersistent, browserPid, contexts } from './lib/browser.mjs';
import {
  checkBuilt, gameDir, openGame, dump, find, tap, press, release, pointOf, until, settled, startPlay, consoleLines, storedBoxes,
  assertValidBoxes, storeBoxes, storageDb, saves,
} from './lib/game.mjs';

let server, browser;
const profiles = [];

before(async () => {
  checkBuilt();
  server = await startServer(gameDir);
  browser = await launch();
});

after(async () => {
  await browser?.close();
  await server?.close();
  for (const dir of profiles) rmSync(dir, { recursive: true, force: true });
});

function profile() {
  const dir = mkdtempSync(path.join(os.tmpdir(), 'kavessa-profile-'));
  profiles.push(dir);
  return dir;
}

const counts = (d) => [d.state.Skips, d.state.Removes, d.state.Hints];
// Until a save of box to value, made after start-up, is reported with ok.
const untilSaved = (page, want) => until(page, (d, w) => d.events.some((e) => e.type === 'save' && e.t > 0 &&
  e.box === w[0] && e.value === w[1] && e.ok === w[2]), want);

async function openIn(context, options = {}) {
  const page = context.pages().find((p) => p.url() === 'about:blank') ?? await context.newPage();
  return openGame(context, server.url, { page, ...options });
}

test('phone: a used lifeline survives a reload, a restart, and the browser killed once the save was reported', async () => {
  const dir = profile();
  let context = await launchPersistent(dir, contexts.phone);
  try {
    let page = await openIn(context);
    await startPlay(page);
    await tap(page, 'hint');
    await untilSaved(page, ['hints', 9, true]);

    await page.reload();
    await openGame(context, server.url, { page });
    let d = await dump(page);
    assert.deepEqual(counts(d), [10, 10, 9], 'after a reload');
    assert.ok(consoleLines(d).includes('hints: 9'));

    await context.close();
    context = await launchPersistent(dir, contexts.phone);
    page = await openIn(context);
    d = await dump(page);
    assert.deepEqual(counts(d), [10, 10, 9], 'after the browser was closed and opened again');

    // A save reported done is in the storage: the browser killed at once
    // (no shutdown, nothing flushed on the way out) keeps it.
    await startPlay(page);
    await tap(page, 'skip');
    await untilSaved(page, ['skips', 9, true]);
    const pid = browserPid(dir);
    const gone = new Promise((resolve) => context.once('close', resolve));
    process.kill(pid, 'SIGKILL');
    await gone;
    context = await launchPersistent(dir, contexts.phone);
    page = await openIn(context);
    d = await dump(page);
    assert.deepEqual(counts(d), [9, 10, 9], 'after the browser was killed');
    assert.deepEqual(assertValidBoxes(await storedBoxes(page)), { skips: 9, removes: 10, hints: 9 });
    assert.deepEqual(page.faults, []);
  } finally {
    await context.close().catch(() => {});
  }
});

// Each round kills the renderer a little later after the touch that uses
// two lifelines (two saves, each its own commit). Whatever the moment, each
// box is its old value or its new one, the next page reads them without
// setting any aside, and it keeps the counts (the dead page held no lock).
test('small phone: the renderer killed right after a lifeline leaves every box old or new', async () => {
  const context = await browser.newContext(contexts['small phone']);
  try {
    let before = { skips: 10, removes: 10, hints: 10 };
    for (const delayMs of [0, 5, 10, 20, 40]) {
      const page = await openIn(context);
      assert.equal(await page.evaluate(() => window.kavessa.storage.isOwner()), true, `round ${delayMs} ms: the page keeps the counts`);
      let d = await startPlay(page);
      assert.deepEqual(counts(d), [before.skips, before.removes, before.hints], `round ${delayMs} ms: counts read back`);
      assert.ok(!consoleLines(d).some((l) => /unreadable|moved aside|put .* back/.test(l)), consoleLines(d).join('\n'));

      // Remove, and Hint at once after it; the kill comes delayMs after
      // the page has the touch on Hint (a frame is about 16 ms).
      const [remove, hint] = [await pointOf(page, 'remove'), await pointOf(page, 'hint')];
      const cdp = await context.newCDPSession(page);
      const crashed = new Promise((resolve) => page.once('crash', resolve));
      await press(page, remove);
      await release(page);
      await press(page, hint);
      if (delayMs) await page.waitForTimeout(delayMs);
      cdp.send('Page.crash').catch(() => {});
      await crashed;
      await page.close().catch(() => {});

      const look = await context.newPage();
      await look.goto(server.url + 'assets.json');
      const after = assertValidBoxes(await storedBoxes(look), `round ${delayMs} ms`);
      await look.close();
      for (const box of ['removes', 'hints']) {
        assert.ok([before[box], before[box] - 1].includes(after[box]), `round ${delayMs} ms: ${box} ${before[box]} became ${after[box]}`);
      }
      assert.equal(after.skips, before.skips);
      before = after;
    }
    const page = await openIn(context);
    const d = await dump(page);
    assert.deepEqual(counts(d), [before.skips, before.removes, before.hints]);
    assert.ok(before.removes < 10 || before.hints < 10, 'no round saved anything: the kills came too early to test much');
    assert.deepEqual(page.faults, []);
  } finally {
    await context.close();
  }
});

test('desktop: two tabs: the first keeps the counts, the second plays and keeps nothing', async () => {
  const context = await browser.newContext(contexts.desktop);
  try {
    const first = await openIn(context);
    const second = await openIn(context);
    assert.equal(await first.evaluate(() => window.kavessa.storage.isOwner()), true);
    assert.equal(await second.evaluate(() => window.kavessa.storage.isOwner()), false);
    assert.ok(consoleLines(await dump(second)).some((l) => l.includes('another tab of the game is open')));

    // The second tab's Hint counts in the tab, and is not kept.
    await startPlay(second);
    await tap(second, 'hint');
    let d = await untilSaved(second, ['hints', 9, false]);
    assert.deepEqual(counts(d), [10, 10, 9]);
    assert.ok(find(d, 'Ends in a Norse bay...'), 'the hint is shown all the same');

    await startPlay(first);
    await tap(first, 'remove');
    await untilSaved(first, ['removes', 9, true]);
    assert.deepEqual(assertValidBoxes(await storedBoxes(first)), { skips: 10, removes: 10 - 1, hints: 10 });

    // With the first tab gone the second still keeps nothing: its counts
    // were read before the first tab's Remove, and saving them would undo it.
    await first.close();
    await tap(second, 'remove');
    await untilSaved(second, ['removes', 9, false]);
    await tap(second, 'answer2');
    await settled(second, 'next');
    assert.deepEqual(assertValidBoxes(await storedBoxes(second)), { skips: 10, removes: 9, hints: 10 });

    // A tab opened now keeps the counts, as the first one left them.
    const third = await openIn(context);
    assert.equal(await third.evaluate(() => window.kavessa.storage.isOwner()), true);
    assert.deepEqual(counts(await dump(third)), [10, 9, 10]);
    assert.deepEqual([...second.faults, ...third.faults], []);
  } finally {
    await context.close();
  }
});

// Storage that refuses every commit (over quota), and none at all (as in
// some private modes): a console line says so, the counts go on in memory
// and play goes on; storage that comes back takes the next change.
for (const { refusal, says, refuse, allow } of [
  {
    refusal: 'over quota',
    says: /storage: not committed: QuotaExceededError; play goes on with the counts in memory/,
    refuse: (cdp, origin) => cdp.send('Storage.overrideQuotaForOrigin', { origin, quotaSize: 1 }),
    allow: (cdp, origin) => cdp.send('Storage.overrideQuotaForOrigin', { origin }),
  },
  {
    refusal: 'no IndexedDB',
    says: /storage: IndexedDB cannot be used here \(.*\); the lifeline counts are kept in memory only/,
    refuse: (cdp, origin, page) => page.addInitScript(() => {
      IDBFactory.prototype.open = () => { throw new DOMException('the user denied storage', 'SecurityError'); };
    }),
  },
]) {
  test(`phone: storage refused (${refusal}): play goes on with the counts in memory`, async () => {
    // Quotas apply to a profile on disk.
    const context = await launchPersistent(profile(), contexts.phone);
    try {
      const page = context.pages()[0];
      const cdp = await context.newCDPSession(page);
      const origin = new URL(server.url).origin;
      await refuse(cdp, origin, page);
      await openGame(context, server.url, { page });
      let d = await startPlay(page);
      assert.ok(consoleLines(d).some((l) => says.test(l)), consoleLines(d).join('\n'));

      await tap(page, 'hint');
      d = await untilSaved(page, ['hints', 9, false]);
      assert.deepEqual(counts(d), [10, 10, 9]);
      assert.ok(find(d, 'Ends in a Norse bay...'));
      assert.equal(find(d, 'hintNumberText').text, '9');
      await tap(page, 'answer2');
      await until(page, (x) => x.scene === 'next');

      if (allow) {
        await allow(cdp, origin);
        await until(page, (x) => {
          const walk = (o) => (o.name === 'answer1' ? o : (o.children || []).map(walk).find(Boolean));
          return x.stage.map(walk).find(Boolean)?.enabled === true;
        });
        await tap(page, 'answer1');
        await settled(page, 'ques2');
        await tap(page, 'hint');
        await untilSaved(page, ['hints', 8, true]);
        await page.reload();
        await openGame(context, server.url, { page });
        assert.deepEqual(counts(await dump(page)), [10, 10, 8], 'the change after the storage came back is kept');
      } else {
        await page.reload();
        await openGame(context, server.url, { page });
        d = await startPlay(page);
        assert.deepEqual(counts(d), [10, 10, 10], 'nothing could be kept');
      }
      assert.deepEqual(page.faults, []);
    } finally {
      await context.close();
    }
  });
}

// A stored record with an entry that is not valid text (a lone surrogate,
// which no JSON text can carry) beside three good boxes: only that entry
// is lost, the console says so, and the good counts stay stored.
test('phone: a stored entry that is not valid text costs only itself', async () => {
  const context = await browser.newContext(contexts.phone);
  try {
    const page = await context.newPage();
    await page.goto(server.url + 'assets.json');
    await storeBoxes(page, { 'skips.json': '{"skips":2}\n', 'removes.json': '{"removes":3}\n', 'hints.json': '{"hints":4}\n' });
    // Made in the page: the way there carries only valid text.
    await page.evaluate((db) => new Promise((resolve, reject) => {
      const req = indexedDB.open(db.name, 1);
      req.onsuccess = () => {
        const store = req.result.transaction(db.store, 'readwrite').objectStore(db.store);
        const get = store.get(db.folder);
        get.onsuccess = () => {
          const files = get.result.files;
          files['notes\uD800.txt'] = 'a name that is not text';
          files['other.txt'] = 'contents that are not \uDC00 text';
          store.put({ files, saved: Date.now() }, db.folder).onsuccess = () => { req.result.close(); resolve(); };
        };
      };
      req.onerror = () => reject(req.error);
    }), storageDb);
    await openGame(context, server.url, { page });
    const d = await dump(page);
    assert.deepEqual(counts(d), [2, 3, 4], consoleLines(d).join('\n'));
    const told = consoleLines(d).filter((l) => /not valid text/.test(l));
    assert.equal(told.length, 1, consoleLines(d).join('\n'));
    assert.match(told[0], /2 stored entries are not valid text and were left out/);
    await startPlay(page);
    await tap(page, 'hint');
    await untilSaved(page, ['hints', 3, true]);
    const stored = await storedBoxes(page);
    assert.deepEqual(
      Object.fromEntries(['skips.json', 'removes.json', 'hints.json'].map((f) => [f, stored[f]])),
      { 'skips.json': '{"skips":2}\n', 'removes.json': '{"removes":3}\n', 'hints.json': '{"hints":3}\n' });
    assert.deepEqual(page.faults, []);
  } finally {
    await context.close();
  }
});

// An IndexedDB whose open never answers: one short wait at start-up, then
// the session plays on in memory, saying so once; no save waits again.
test('phone: storage that never answers costs one short wait, then none', async () => {
  const context = await browser.newContext(contexts.phone);
  try {
    const page = await context.newPage();
    await page.addInitScript(() => {
      IDBFactory.prototype.open = () => ({});  // a request that never calls back
    });
    const began = Date.now();
    await openGame(context, server.url, { page });
    const startUp = Date.now() - began;
    assert.ok(startUp < 9000, `the title after ${startUp} ms`);
    let d = await startPlay(page);
    const lines = () => consoleLines(d).filter((l) => /did not answer/.test(l));
    assert.equal(lines().length, 1, consoleLines(d).join('\n'));
    assert.match(lines()[0], /kept in memory only/);
    for (const [box, left] of [['hint', 9], ['remove', 9]]) {
      const t = Date.now();
      await tap(page, box);
      d = await untilSaved(page, [`${box}s`, left, false]);
      assert.ok(Date.now() - t < 2000, `${box}: the save waited ${Date.now() - t} ms`);
    }
    assert.equal(lines().length, 1, consoleLines(d).join('\n'));
    assert.deepEqual(page.faults, []);
  } finally {
    await context.close();
  }
});

// A save is reported only once its transaction completes: with the
// transaction held open, the game still waits on it, inside the touch: what
// the touch does after its save (the button gone, the hint shown) is not
// done yet either.
test('phone: a save held in its transaction is not reported until it completes', async () => {
  const context = await browser.newContext(contexts.phone);
  try {
    const page = await context.newPage();
    await page.addInitScript((store) => {
      const transaction = IDBDatabase.prototype.transaction;
      window.holdCommits = false;
      IDBDatabase.prototype.transaction = function (...args) {
        const tx = transaction.apply(this, args);
        // A request after each answer keeps the transaction from completing.
        if (args[1] === 'readwrite' && window.holdCommits) {
          const again = () => { if (window.holdCommits) tx.objectStore(store).get('held').onsuccess = again; };
          again();
        }
        return tx;
      };
    }, storageDb.store);
    await openGame(context, server.url, { page });
    await startPlay(page);
    await page.evaluate(() => { window.holdCommits = true; });
    await tap(page, 'hint');
    await page.waitForTimeout(500);
    assert.equal(await page.evaluate(() => !!(self.Asyncify && Asyncify.currData)), true,
      'the game waits on the commit');
    let d = await dump(page);
    assert.ok(find(d, 'hint'), 'the Hint button is still there while its save waits');
    assert.equal(find(d, 'hintText'), null, 'no hint is shown while its save waits');
    assert.deepEqual(saves(d).filter((e) => e.t > 0), [], 'no save is reported while it waits');
    await page.evaluate(() => { window.holdCommits = false; });
    d = await untilSaved(page, ['hints', 9, true]);
    assert.deepEqual(counts(d), [10, 10, 9]);
    assert.equal(find(d, 'hint'), null);
    assert.ok(find(d, 'hintText'));
    assert.deepEqual(page.faults, []);
  } finally {
    await context.close();
  }
});

// A script's tap waits for its save's commit as a touch does: the box is
// stored by the time the run returns.
test('phone: a lifeline used by a script is stored when the run returns', async () => {
  const context = await browser.newContext(contexts.phone);
  try {
    const page = await openIn(context);
    let d = await startPlay(page);
    const skip = find(d, 'skip');
    const run = await page.evaluate((s) => window.kavessa.run(s), `tap ${skip.x} ${skip.y}\n`);
    assert.equal(run.status, 0, run.errors);
    assert.deepEqual(assertValidBoxes(await storedBoxes(page)), { skips: 9, removes: 10, hints: 10 });
    d = await dump(page);
    assert.ok(saves(d).some((e) => e.t > 0 && e.box === 'skips' && e.value === 9 && e.ok));
    assert.deepEqual(page.faults, []);
  } finally {
    await context.close();
  }
});

// Names in the stored record that would reach outside the save folder or
// into a folder of their own are no boxes of the game's: ignored, and
// every box saves as ever.
test('phone: stored names that would leave the folder are ignored and cost nothing', async () => {
  const context = await browser.newContext(contexts.phone);
  try {
    const page = await context.newPage();
    await page.goto(server.url + 'assets.json');
    await storeBoxes(page, {
      '../skips.json': '{"skips":1}\n', 'a/b': 'x', 'skips.json/x': 'y', '..': 'z',
      'removes.json': '{"removes":3}\n', 'hints.json': '{"hints":4}\n',
    });
    await openGame(context, server.url, { page });
    let d = await startPlay(page);
    assert.deepEqual(counts(d), [10, 3, 4], consoleLines(d).join('\n'));
    await tap(page, 'skip');
    d = await untilSaved(page, ['skips', 9, true]);
    assert.deepEqual(saves(d).filter((s) => !s.ok), [], consoleLines(d).join('\n'));
    assert.deepEqual(assertValidBoxes(await storedBoxes(page)), { skips: 9, removes: 3, hints: 4 });
    assert.deepEqual(page.faults, []);
  } finally {
    await context.close();
  }
});

// A stored entry of many megabytes (a box set aside whole) would be
// written again at every save: only its head is kept, enough to inspect.
test('phone: a huge stored entry is cut to its head and not carried into every save', async () => {
  const context = await browser.newContext(contexts.phone);
  try {
    const page = await context.newPage();
    await page.goto(server.url + 'assets.json');
    await storeBoxes(page, { 'hints.json': '{"hints":4}\n' });
    await page.evaluate((db) => new Promise((resolve, reject) => {
      const req = indexedDB.open(db.name, 1);
      req.onsuccess = () => {
        const store = req.result.transaction(db.store, 'readwrite').objectStore(db.store);
        const get = store.get(db.folder);
        get.onsuccess = () => {
          const files = get.result.files;
          files['skips.json.bad'] = '['.repeat(20 << 20);
          files['removes.json'] = '{"removes": 3}' + ' '.repeat(5000) + '\uD83D\uDE00';
          store.put({ files, saved: Date.now() }, db.folder).onsuccess = () => { req.result.close(); resolve(); };
        };
      };
      req.onerror = () => reject(req.error);
    }), storageDb);
    await openGame(context, server.url, { page });
    let d = await startPlay(page);
    assert.deepEqual(counts(d), [10, 10, 4], consoleLines(d).join('\n'));
    assert.ok(consoleLines(d).some((l) => /skips\.json\.bad held 20971520 characters; its first 4097 are kept/.test(l)),
      consoleLines(d).join('\n'));
    assert.ok(consoleLines(d).some((l) => /removes\.json is larger than 4096 bytes; moved aside/.test(l)),
      consoleLines(d).join('\n'));
    await tap(page, 'hint');
    d = await untilSaved(page, ['hints', 3, true]);
    const stored = await storedBoxes(page);
    assert.equal(stored['skips.json.bad'], '['.repeat(4097));
    assert.ok(stored['removes.json.bad'].length <= 4097, `removes.json.bad: ${stored['removes.json.bad'].length}`);
    assert.deepEqual(page.faults, []);
  } finally {
    await context.close();
  }
});
