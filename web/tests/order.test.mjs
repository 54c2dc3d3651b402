// The files come in the order the player needs them: the game starts on
// the title's alone, then fetches question 1's, then the success screen's,
// then the rest; a touch that leads to a screen whose files are not in yet
// waits, shown by the page, and lands once they are. The network is held
// file by file (the page's requests and its workers', routed), so each
// step is seen on its own.

import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startServer } from '../server.mjs';
import { launch, contexts } from './lib/browser.mjs';
import { checkBuilt, gameDir, openGame, dump, tap, settled, consoleLines, shot } from './lib/game.mjs';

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

// The game's groups, by plain name ("startPage-9x19.5@2x.png" is "startPage.png").
const title = ['startPage.png', 'title.png', 'lorvik5.jpg', 'start.png', 'email.png', 'text.png', 'click.mp3'];
const question1 = ['env1.jpg', 'lorvik1.jpg', 'template.png', 'skips.png', 'removes.png', 'hints.png', 'cheers.mp3',
  'fonts/ComicNeue-Bold.otf', 'fonts/CabinSketch-Bold.ttf'];
const success = ['Star-Inactive.png', 'Star-Active.png', 'next1.png'];
const plain = (p) => p.replace(/^\/assets\//, '').replace(/-[\d.]+x[\d.]+(?=(@2x)?\.)/, '').replace(/@2x(?=\.)/, '');
const groupOf = (name) => [title, question1, success].findIndex((g) => g.includes(name));

// Holds every asset but the title's until let go, group by group; a name
// in `fail` is answered 404 when let go. The game's code is held until the
// page has asked for every file of the title (10 s at most: codeFirst says
// it had to be let go without them).
async function heldNetwork(context, fail = []) {
  const held = [];
  const requested = [];
  const net = { codeFirst: false };
  await context.route('**/kavessa-trivia.wasm', async (route) => {
    for (let t = 0; title.some((n) => !requested.includes(n)); ++t) {
      if (t > 200) {
        net.codeFirst = true;
        break;
      }
      await new Promise((r) => setTimeout(r, 50));
    }
    await route.continue();
  });
  await context.route('**/assets/**', (route) => {
    const name = plain(new URL(route.request().url()).pathname);
    requested.push(name);
    if (groupOf(name) === 0) return route.continue();
    held.push({ name, route });
  });
  return Object.assign(net, {
    requested,
    // Until the page has asked for every file named.
    async asked(names) {
      for (let t = 0; names.some((n) => !held.some((h) => h.name === n)); ++t) {
        if (t > 200) throw new Error(`the page never asked for ${names.filter((n) => !held.some((h) => h.name === n))}`);
        await new Promise((r) => setTimeout(r, 50));
      }
    },
    // Lets go of every file held of group g (-1: of no group).
    async release(g) {
      for (const h of held.filter((x) => groupOf(x.name) === g)) {
        held.splice(held.indexOf(h), 1);
        await (fail.includes(h.name) ? h.route.fulfill({ status: 404, body: 'not found' }) : h.route.continue());
      }
    },
    releaseAll: () => Promise.all(held.splice(0).map((h) => h.route.continue())),
  });
}

const waiting = (page) => page.evaluate(() => window.kavessa.waiting());
const cannot = (d) => consoleLines(d).filter((l) => /cannot|could not/.test(l));

test('phone: the title starts on its own files; a touch waits for the next screen\'s, visibly, then lands with all its art', async () => {
  const context = await browser.newContext(contexts.phone);
  try {
    server.reset();
    const net = await heldNetwork(context);
    const page = await openGame(context, server.url);
    let d = await settled(page, 'start');
    assert.equal(net.codeFirst, false, 'the title\'s files were asked for only once the game\'s code had come');
    // Question 1's files are asked for, the success screen's not before
    // those are in.
    await net.asked(question1);
    assert.deepEqual(net.requested.filter((n) => groupOf(n) === 2), [], 'the success screen\'s files asked for before question 1\'s came');

    // Start waits: the title stays, the page shows the wait.
    await tap(page, 'start');
    await page.waitForTimeout(400);
    d = await dump(page);
    assert.equal(d.scene, 'start');
    assert.equal(d.transition, null);
    assert.equal(await waiting(page), true, 'the page shows that the touch waits');
    await shot(page, 'loading-phone-waiting');

    await net.release(1);
    d = await settled(page, 'ques1');
    assert.equal(await waiting(page), false);
    assert.equal(d.events.filter((e) => e.type === 'sound' && e.name === 'click').length, 1, 'the held touch clicked once');

    // The right answer waits for the success screen's files in turn.
    await net.asked(success);
    await tap(page, 'answer2');
    await page.waitForTimeout(400);
    d = await dump(page);
    assert.equal(d.scene, 'ques1');
    assert.equal(await waiting(page), true);
    await net.release(2);
    await settled(page, 'next');
    await net.releaseAll();
    await page.evaluate(() => window.kavessa.assetsIn);
    d = await dump(page);
    assert.deepEqual(cannot(d), [], 'every screen drawn with its files');
    assert.deepEqual(page.faults, []);
    // The page asks for the code early (a preload); a preload the game's
    // own fetch does not match would send the largest file twice.
    const code = server.sent.filter((r) => r.path === '/kavessa-trivia.wasm' && r.status === 200);
    assert.equal(code.length, 1, 'the game\'s code was sent once');
  } finally {
    await context.close();
  }
});

test('small phone: a file of the next screen that never comes is said on the console, and play goes on', async () => {
  const context = await browser.newContext(contexts['small phone']);
  try {
    const net = await heldNetwork(context, ['template.png']);
    const page = await openGame(context, server.url);
    await net.asked(question1);
    await tap(page, 'start');
    await net.release(1);
    const d = await settled(page, 'ques1');
    assert.equal(await waiting(page), false);
    assert.ok(cannot(d).some((l) => /could not fetch .*template\.png/.test(l)), `console: ${consoleLines(d)}`);
    await net.releaseAll();
  } finally {
    await context.close();
  }
});
