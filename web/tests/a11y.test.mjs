// The game played as a screen reader plays it: only through the page's
// accessibility tree (buttons found by role and name and pressed as a
// reader presses them, texts and the live region read from the tree), and
// axe-core's rules on every kind of screen.

import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';
import { startServer } from '../server.mjs';
import { launch, contexts } from './lib/browser.mjs';
import { checkBuilt, gameDir, openGame, repo, storeBoxes, shot, dump } from './lib/game.mjs';

const axeSource = readFileSync(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');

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

// What the live region has said, oldest first (it keeps the last few).
const said = (page) => page.getByRole('status').locator('div').allTextContents();
const untilSaid = async (page, line) => {
  await page.getByRole('status').getByText(line, { exact: true }).last().waitFor({ state: 'attached' });
  return said(page);
};
// The accessible name of what has focus.
const focused = (page) => page.evaluate(() => {
  const el = document.activeElement;
  return el ? `${el.tagName.toLowerCase()}: ${el.textContent}` : null;
});
const buttons = (page) => page.getByRole('button').allTextContents();

// axe-core's rules on the page as it is now: no violation of serious or
// critical impact. The others are returned, to be seen in a failure.
async function assertAxe(page, what) {
  if (!(await page.evaluate(() => !!window.axe))) await page.addScriptTag({ content: axeSource });
  const result = await page.evaluate(() => window.axe.run(document, { resultTypes: ['violations'] }));
  const bad = result.violations.filter((v) => v.impact === 'serious' || v.impact === 'critical');
  assert.deepEqual(bad.map((v) => `${v.id} (${v.impact}): ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`), [],
    `axe on ${what}`);
  return result.violations.map((v) => `${v.id} (${v.impact})`);
}

for (const name of ['phone', 'desktop']) {
  test(`${name}: a screen reader plays title, question 1, the celebration, Next and the out-of-lifelines dialog`, async () => {
    const context = await browser.newContext(contexts[name]);
    try {
      const page = await openGame(context, server.url);
      // An earlier visit used up the Skips, so the dialog is one press away.
      await storeBoxes(page, { 'skips.json': '{"skips":0}\n' });
      await openGame(context, server.url, { page });
      const shots = name === 'phone';

      // The title: its name as the heading, focused; its three buttons.
      const main = page.getByRole('main');
      await main.getByRole('heading', { name: 'Kavessa Trivia' }).waitFor();
      assert.equal(await focused(page), 'h1: Kavessa Trivia');
      assert.deepEqual(await buttons(page), ['Start', 'Mail', 'Text message']);
      await assertAxe(page, 'the title');
      // Tab and Shift+Tab move the game's focus ring over the buttons in
      // reading order, and the page's focus with it.
      for (const [key, name] of [['Tab', 'Start'], ['Tab', 'Mail'], ['Tab', 'Text message'], ['Shift+Tab', 'Mail']]) {
        await page.keyboard.press(key);
        await page.waitForFunction((n) => document.activeElement?.textContent === n, name);
      }
      // Enter on a focused button presses that button alone: the game's
      // own Enter would have pressed Start as well.
      await page.getByRole('button', { name: 'Mail' }).press('Enter');
      await page.waitForFunction(() => window.kavessa.opened.length === 1);
      assert.match((await page.evaluate(() => window.kavessa.opened))[0], /^mailto:/);
      assert.equal((await dump(page)).scene, 'start');

      await page.getByRole('button', { name: 'Start' }).press('Enter');
      const question = page.getByRole('heading', { name: "What is Kavessa's family surname?" });
      await question.waitFor();
      await page.waitForFunction(() => document.activeElement?.tagName === 'H1' && document.activeElement.textContent.includes('surname'));
      assert.deepEqual(await untilSaid(page, 'Question 1 of 50'), ['Question 1 of 50']);
      assert.deepEqual(await buttons(page),
        ['Lindqvist', 'Lorvik', 'Lorenz', 'Lovell', 'Skip, 0 left', 'Remove, 10 left', 'Hint, 10 left']);
      assert.deepEqual(await main.getByRole('paragraph').allTextContents(), ['Question 1 of 50']);
      await assertAxe(page, 'a question');
      if (shots) await shot(page, 'a11y-question1');

      // A wrong answer, pressed as a reader presses: its cursor on the
      // button, then a click on the element itself.
      await page.getByRole('button', { name: 'Lindqvist' }).focus();
      await page.getByRole('button', { name: 'Lindqvist' }).dispatchEvent('click');
      await untilSaid(page, 'Incorrect Answer!');
      for (const a of ['Lindqvist', 'Lorvik', 'Lorenz', 'Lovell']) {
        await page.getByRole('button', { name: a, disabled: true }).waitFor({ state: 'attached' });
      }
      assert.equal(await focused(page), 'button: Lindqvist', 'focus stays on the answer pressed');
      await page.getByRole('button', { name: 'Lorvik' }).dispatchEvent('click');
      await page.waitForTimeout(300);
      assert.equal((await dump(page)).scene, 'ques1', 'a disabled answer takes no press');
      await assertAxe(page, 'the wrong-answer state');
      if (shots) await shot(page, 'a11y-wrong');

      // Hint: its line and the count said; the answers live again; focus,
      // which was on the Hint button now gone, on the question.
      await page.getByRole('button', { name: 'Hint, 10 left' }).press('Enter');
      const afterHint = await untilSaid(page, '9 hints left');
      const hint = await main.getByRole('paragraph').last().textContent();
      assert.deepEqual(afterHint.slice(-3), ['Incorrect Answer!', hint, '9 hints left']);
      await page.waitForFunction(() => document.activeElement?.tagName === 'H1');
      await page.getByRole('button', { name: 'Lorvik', disabled: false }).waitFor();
      assert.deepEqual(await buttons(page), ['Lindqvist', 'Lorvik', 'Lorenz', 'Lovell', 'Skip, 0 left', 'Remove, 10 left']);

      // The right answer: the praise line said, focus on Next, which can be
      // pressed once it has slid in.
      await page.getByRole('button', { name: 'Lorvik' }).press('Enter');
      const next = page.getByRole('button', { name: 'Next' });
      await next.waitFor();
      const praise = await main.getByRole('paragraph').first().textContent();
      assert.equal((await said(page)).at(-1), praise);
      assert.equal(await focused(page), 'button: Next');
      assert.equal(await next.getAttribute('aria-disabled'), 'true');
      await page.getByRole('button', { name: 'Next', disabled: false }).waitFor({ timeout: 5000 });
      await assertAxe(page, 'the success screen');
      if (shots) await shot(page, 'a11y-success');
      await next.press('Enter');
      await untilSaid(page, 'Question 2 of 50');
      await page.waitForFunction(() => document.activeElement?.tagName === 'H1');

      // Skip at zero: the dialog, its question said, focus on Play; only
      // its two buttons are offered. Cancel gives focus back to Skip.
      await page.getByRole('button', { name: 'Skip, 0 left' }).press('Enter');
      await untilSaid(page, 'You are down to Zero!  Start Again?...');
      const dialog = page.getByRole('dialog', { name: 'You are down to Zero!  Start Again?...' });
      await dialog.waitFor();
      assert.deepEqual(await buttons(page), ['Play', 'Cancel']);
      assert.equal(await focused(page), 'button: Play');
      await assertAxe(page, 'the out-of-lifelines dialog');
      if (shots) await shot(page, 'a11y-out-of-lifelines');
      await page.getByRole('button', { name: 'Cancel' }).press('Enter');
      await page.getByRole('button', { name: 'Skip, 0 left' }).waitFor();
      await page.waitForFunction(() => document.activeElement?.textContent === 'Skip, 0 left');
      assert.equal(await dialog.count(), 0);

      // Play: every count back at 10, on the title.
      await page.getByRole('button', { name: 'Skip, 0 left' }).press('Enter');
      await page.getByRole('button', { name: 'Play' }).press('Enter');
      await page.getByRole('heading', { name: 'Kavessa Trivia' }).waitFor();
      await page.getByRole('button', { name: 'Start' }).press('Enter');
      await page.getByRole('button', { name: 'Skip, 10 left' }).waitFor();
      assert.deepEqual(page.faults, []);
    } finally {
      await context.close();
    }
  });
}

test('phone: the end-of-game dialog reads its text and offers only Yes and No, and axe finds nothing serious', async () => {
  const context = await browser.newContext(contexts.phone);
  try {
    const page = await openGame(context, server.url);
    // Through all fifty questions on the game's own clock (the right answers
    // from the bank's table), up to the dialog.
    const bank = readFileSync(path.join(repo, 'game/data/QuestionBank.cpp'), 'utf8');
    const correct = [...bank.matchAll(/^\s*([1-4]), [1-4], "/gm)].map((m) => Number(m[1]));
    assert.equal(correct.length, 50);
    const d = await dump(page);
    const h = d.content.height;
    const answer = (k) => `tap 400 ${h - 750 + 150 * (k - 1) + 50}`;
    const lines = [`tap 400 ${h - 200}`, 'wait 300'];
    correct.forEach((k, i) => lines.push(answer(k), 'wait 2100', `tap 400 ${h - 235}`, i < 49 ? 'wait 600' : 'wait 100'));
    const run = await page.evaluate((s) => window.kavessa.run(s), lines.join('\n'));
    assert.equal(run.status, 0, run.errors);

    const dialog = page.getByRole('dialog', { name: /^Thank you for playing\./ });
    await dialog.waitFor();
    assert.deepEqual(await buttons(page), ['Yes', 'No']);
    await page.waitForFunction(() => document.activeElement?.textContent === 'Yes');
    await assertAxe(page, 'the end-of-game dialog');
    await page.getByRole('button', { name: 'No' }).press('Enter');
    await page.getByRole('heading', { name: "What is Kavessa's family surname?" }).waitFor();
    assert.deepEqual(page.faults, []);
  } finally {
    await context.close();
  }
});
