// The game's page played as a player plays it, with real touch events (the
// mouse on the desktop window): the road of a right answer on every kind of
// screen, a wrong answer and a lifeline, the out-of-lifelines dialog, and a
// rotation in the middle of play.

import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { startServer } from '../server.mjs';
import { launch, contexts, screens } from './lib/browser.mjs';
import {
  checkBuilt, gameDir, openGame, dump, find, flat, tap, until, settled, startPlay, saves, consoleLines, shot,
  storeBoxes, storedBoxes, assertValidBoxes, continueEnabled, press, pointOf, cdpOf,
} from './lib/game.mjs';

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

const clicks = (d) => d.events.filter((e) => e.type === 'sound' && e.name === 'click').length;

for (const [name, options] of Object.entries(contexts)) {
  test(`${name}: title, Start, a right answer, the celebration, Next, question 2`, async () => {
    const context = await browser.newContext(options);
    const requested = [];
    context.on('request', (r) => requested.push(new URL(r.url()).pathname));
    try {
      const page = await openGame(context, server.url);
      const slug = name.replace(' ', '-');
      let d = await settled(page, 'start');

      // The screen is the canvas in device pixels, and the content area
      // and the art's density follow from it.
      const want = screens[name];
      assert.ok(want, `no row in screens for a ${name}`);
      assert.deepEqual(d.screen, want.screen);
      assert.deepEqual(d.content, want.content);
      assert.equal(d.image_suffix, want.suffix);
      const dense = want.suffix === '@2x';
      await shot(page, `${slug}-title`);

      // One touch on Start is one touch: one click, the button grown once
      // (a doubled touch would grow it to 1.44).
      await tap(page, 'start');
      d = await settled(page, 'ques1');
      assert.equal(clicks(d), 1, 'clicks after one touch on Start');
      const startButton = flat(d.stage).find((o) => o.name === 'start');
      if (startButton) assert.equal(startButton.scale_x, 1.2);
      assert.equal(d.state.level, 1);
      await shot(page, `${slug}-question1`);

      // The right answer to question 1 is the second: the celebration.
      await tap(page, 'answer2');
      d = await settled(page, 'next');
      d = await until(page, continueEnabled);
      assert.ok(d.events.some((e) => e.type === 'sound' && e.name === 'cheers'), 'the crowd cheered');
      assert.equal(flat(d.stage).filter((o) => /^star[123]$/.test(o.name) && o.image === 'Star-Active.png').length, 3);
      assert.ok(find(d, 'text1')?.text, 'a praise line is shown');
      await shot(page, `${slug}-success`);

      await tap(page, 'answer1');
      d = await settled(page, 'ques2');
      assert.equal(d.state.level, 2);
      assert.deepEqual([d.state.Skips, d.state.Removes, d.state.Hints], [10, 10, 10]);
      assert.equal(find(d, 'prompt').text, 'In which harbour town was Kavessa born?');
      await shot(page, `${slug}-question2`);

      // Only the art of the density in use came down.
      const lists = JSON.parse(readFileSync(path.join(gameDir, 'assets.json'), 'utf8'));
      const art = requested.filter((p) => /^\/assets\/.*\.(png|jpg)$/.test(p));
      assert.ok(art.length > 0);
      const other = new Set((dense ? lists.plain : lists.dense).map((f) => `/assets/${f}`));
      assert.deepEqual(art.filter((p) => other.has(p)), [], `art of the other density downloaded on a ${name}`);
      // And of each full-screen picture one shape only.
      const pictures = art.map((p) => p.replace(/-[\d.]+x[\d.]+(?=(@2x)?\.)/, ''));
      assert.equal(new Set(pictures).size, pictures.length, `one picture in several shapes on a ${name}: ${art}`);
      assert.deepEqual(page.faults, []);
    } finally {
      await context.close();
    }
  });
}

// A wrong answer freezes the question; Remove (on a phone) or Hint (with the
// mouse) gives the second chance, and the lowered count is saved.
for (const { on, lifeline, count, shows } of [
  { on: 'phone', lifeline: 'remove', count: 'Removes', shows: (d) => !find(d, 'answer1') && !find(d, 'answer1Text') },
  { on: 'desktop', lifeline: 'hint', count: 'Hints', shows: (d) => !!find(d, 'Ends in a Norse bay...') },
]) {
  test(`${on}: a wrong answer, then ${lifeline} gives a second chance`, async () => {
    const context = await browser.newContext(contexts[on]);
    try {
      const page = await openGame(context, server.url);
      await startPlay(page);
      await tap(page, 'answer1');  // Lindqvist: wrong
      let d = await until(page, (x) => x.events.some((e) => e.type === 'sound') && JSON.stringify(x.stage).includes('Incorrect Answer!'));
      for (const a of ['answer2', 'answer3', 'answer4']) assert.equal(find(d, a).enabled, false, `${a} disabled`);
      await shot(page, `${on}-wrong-answer`);

      await tap(page, lifeline);
      d = await until(page, (x, c) => x.state[c] === 9 && x.events.some((e) => e.type === 'save' && e.t > 0), count);
      assert.ok(shows(d), `${lifeline} did what it does`);
      assert.ok(!JSON.stringify(d.stage).includes('Incorrect Answer!'), 'the wrong-answer panel is gone');
      for (const a of ['answer2', 'answer3', 'answer4']) assert.equal(find(d, a).enabled, true, `${a} enabled again`);
      const saved = saves(d).filter((e) => e.t > 0);
      assert.deepEqual(saved.map((e) => [e.box, e.value, e.ok]), [[lifeline === 'remove' ? 'removes' : 'hints', 9, true]]);
      const counts = assertValidBoxes(await storedBoxes(page));
      assert.equal(counts[lifeline === 'remove' ? 'removes' : 'hints'], 9);
      await shot(page, `${on}-after-${lifeline}`);

      await tap(page, 'answer2');
      await settled(page, 'next');
      assert.deepEqual(page.faults, []);
    } finally {
      await context.close();
    }
  });
}

// The system may take a touch (a call coming in, a gesture of its own): a
// touch begun on an answer and cancelled takes nothing. And a finger moving
// on the page, on the game or beside it, never scrolls or zooms it.
test('phone: a cancelled touch takes nothing; a moving finger never scrolls the page', async () => {
  const context = await browser.newContext(contexts.phone);
  try {
    const page = await openGame(context, server.url);
    let d = await startPlay(page);
    await press(page, await pointOf(page, 'answer2'));
    d = await until(page, (x) => {  // its began arrived: the answer shows its colour
      const walk = (o) => (o.name === 'answer2' ? o : (o.children || []).map(walk).find(Boolean));
      return x.stage.map(walk).find(Boolean)?.tint != null;
    });
    await (await cdpOf(page)).send('Input.dispatchTouchEvent', { type: 'touchCancel', touchPoints: [] });
    d = await until(page, (x, t) => x.time_ms >= t + 500, d.time_ms);
    assert.equal(d.scene, 'ques1');
    assert.equal(d.transition, null);
    assert.ok(!JSON.stringify(d.stage).includes('Incorrect Answer!'), 'the cancelled touch answered');
    assert.equal(find(d, 'answer3').enabled, true);
    // The next touch is a touch like any other.
    await tap(page, 'answer2');
    await settled(page, 'next');

    const prevented = await page.evaluate(() => ['canvas', 'body'].map((where) => {
      const e = new TouchEvent('touchmove', { cancelable: true, bubbles: true });
      (where === 'body' ? document.body : document.getElementById('canvas')).dispatchEvent(e);
      return `${where}: ${e.defaultPrevented}`;
    }));
    assert.deepEqual(prevented, ['canvas: true', 'body: true']);
    // Not even Chromium's word that a cancel cannot be prevented.
    assert.deepEqual(page.faults, []);
  } finally {
    await context.close();
  }
});

test('tablet: a lifeline at zero opens the out-of-lifelines dialog; Cancel, then Play', async () => {
  const context = await browser.newContext(contexts.tablet);
  try {
    const page = await openGame(context, server.url);
    // A visit that used up Skips and Hints and four Removes.
    await storeBoxes(page, { 'skips.json': '{"skips":0}\n', 'removes.json': '{"removes":4}\n', 'hints.json': '{"hints":0}\n' });
    await openGame(context, server.url, { page });
    let d = await startPlay(page);
    assert.deepEqual([d.state.Skips, d.state.Removes, d.state.Hints], [0, 4, 0]);

    const message = 'You are down to Zero!  Start Again?...';
    await tap(page, 'hint');
    d = await until(page, (x, m) => JSON.stringify(x.stage).includes(JSON.stringify(m)), message);
    assert.ok(consoleLines(d).includes('buy now'));
    for (const a of ['answer1', 'answer2', 'answer3', 'answer4']) assert.equal(find(d, a).enabled, false);
    await shot(page, 'tablet-out-of-lifelines');

    await tap(page, 'Cancel');
    d = await until(page, (x, m) => !JSON.stringify(x.stage).includes(JSON.stringify(m)), message);
    assert.equal(d.scene, 'ques1');
    for (const a of ['answer1', 'answer2', 'answer3', 'answer4']) assert.equal(find(d, a).enabled, true);
    assert.deepEqual([d.state.Skips, d.state.Removes, d.state.Hints], [0, 4, 0]);

    // The other exhausted lifeline opens it again; Play gives all three
    // back at 10, saved, and shows the title at once.
    await tap(page, 'skip');
    await until(page, (x, m) => JSON.stringify(x.stage).includes(JSON.stringify(m)), message);
    await tap(page, 'Play');
    d = await until(page, (x) => x.scene === 'start' && x.state.Skips === 10);
    assert.equal(d.transition, null);
    assert.deepEqual([d.state.Skips, d.state.Removes, d.state.Hints], [10, 10, 10]);
    const played = saves(d).filter((e) => e.t > 0).map((e) => [e.box, e.value, e.ok]);
    assert.deepEqual(played, [['skips', 10, true], ['removes', 10, true], ['hints', 10, true]]);
    assert.deepEqual(assertValidBoxes(await storedBoxes(page)), { skips: 10, removes: 10, hints: 10 });
    d = await startPlay(page);
    assert.equal(d.state.level, 1);
    assert.deepEqual(page.faults, []);
  } finally {
    await context.close();
  }
});

// Turned on its side in the middle of a question and back on the success
// screen: the canvas follows the page, the picture stays letterboxed, and
// touches land on the buttons drawn there.
for (const name of ['phone', 'tablet']) {
  test(`${name}: rotated during play, touches still land`, async () => {
    const options = contexts[name];
    const context = await browser.newContext(options);
    try {
      const page = await openGame(context, server.url);
      const launched = (await startPlay(page)).content;
      const { width, height } = options.viewport;
      const canvasIs = (w, h) => page.waitForFunction(([cw, ch]) => {
        const c = document.getElementById('canvas');
        return c.width === cw && c.height === ch;
      }, [w, h], { timeout: 10000 });

      await page.setViewportSize({ width: height, height: width });
      await canvasIs(Math.floor(height * options.deviceScaleFactor), Math.floor(width * options.deviceScaleFactor));
      let d = await dump(page);
      assert.deepEqual(d.content, launched, 'the content area is fixed at launch');
      await shot(page, `${name}-landscape-question1`);
      await tap(page, 'answer2');
      await until(page, continueEnabled);
      await shot(page, `${name}-landscape-success`);

      await page.setViewportSize({ width, height });
      await canvasIs(Math.floor(width * options.deviceScaleFactor), Math.floor(height * options.deviceScaleFactor));
      await tap(page, 'answer1');
      d = await settled(page, 'ques2');
      assert.equal(d.state.level, 2);
      await shot(page, `${name}-portrait-again-question2`);
      assert.deepEqual(page.faults, []);
    } finally {
      await context.close();
    }
  });
}

// The game draws only what changed over what the canvas kept; a canvas
// sized anew is cleared, even when it is back at its size by the next
// frame, and the still title must come back whole, not stay black.
test('phone: a canvas cleared on the still title is drawn again in full', async () => {
  const context = await browser.newContext(contexts.phone);
  try {
    const page = await openGame(context, server.url);
    await settled(page, 'start');
    await page.waitForTimeout(500);
    // The canvas's own pixels, as WebGL kept them: the share of pure black
    // ones and a sum of every channel.
    const look = () => page.evaluate(() => {
      const c = document.getElementById('canvas');
      const gl = c.getContext('webgl2') || c.getContext('webgl');
      const px = new Uint8Array(c.width * c.height * 4);
      gl.readPixels(0, 0, c.width, c.height, gl.RGBA, gl.UNSIGNED_BYTE, px);
      let black = 0, sum = 0;
      for (let i = 0; i < px.length; i += 4) {
        if (px[i] + px[i + 1] + px[i + 2] === 0) ++black;
        sum += px[i] + px[i + 1] + px[i + 2];
      }
      return { black: black / (px.length / 4), mean: sum / px.length * 4 / 3 };
    });
    const before = await look();
    assert.ok(before.black < 0.01, `the title is drawn: ${JSON.stringify(before)}`);
    await page.evaluate(() => {
      const c = document.getElementById('canvas');
      c.width += 1;
      c.width -= 1;
    });
    await page.waitForTimeout(300);
    const after = await look();
    assert.ok(after.black < 0.01 && Math.abs(after.mean - before.mean) < 0.5,
      `drawn again: ${JSON.stringify(after)} against ${JSON.stringify(before)}`);
    assert.deepEqual(page.faults, []);
  } finally {
    await context.close();
  }
});

// window.kavessa.run takes a script as long as the desktop does (64 MB),
// and refuses a longer one with status 2, the game playing on either way.
test('desktop: a long script runs through window.kavessa.run, and one too long is refused', async () => {
  const context = await browser.newContext(contexts.desktop);
  try {
    const page = await openGame(context, server.url);
    const run = (lines) => page.evaluate((n) => window.kavessa.run('wait 1\n'.repeat(n) + 'dump -\n'), lines);
    let r = await run(1 << 20);  // 7 MB
    assert.equal(r.status, 0, r.errors);
    assert.equal(JSON.parse(r.output).scene, 'start');
    r = await run(10 << 20);  // 70 MB
    assert.equal(r.status, 2);
    assert.match(r.errors, /the script is larger than 67108864 bytes/);
    r = await page.evaluate(() => window.kavessa.run('dump -\n'));
    assert.equal(r.status, 0, 'the game plays on');
    assert.deepEqual(page.faults, []);
  } finally {
    await context.close();
  }
});
