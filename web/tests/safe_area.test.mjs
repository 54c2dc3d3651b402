// A phone with a notch and a home indicator (the browser's safe-area
// insets, as Chromium emulates them): upright and turned, nothing of the
// title, a question, the success screen or either dialog is drawn in the
// strips the insets keep, the content area is the safe rectangle's, and
// touches land by it; turned in the middle of play, the picture moves
// into the new safe rectangle.

import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync } from 'node:fs';
import path from 'node:path';
import { startServer } from '../server.mjs';
import { launch } from './lib/browser.mjs';
import {
  checkBuilt, gameDir, openGame, dump, tap, until, settled, startPlay, shot, darkShares, storeBoxes, repo,
} from './lib/game.mjs';

const playScript = path.join(process.env.KAVESSA_DESKTOP_BUILD || path.join(repo, 'build/ci'), 'play_script');
let server, browser;

before(async () => {
  checkBuilt();
  assert.ok(existsSync(playScript), `no ${playScript}: build the desktop first (cmake --build --preset ci)`);
  server = await startServer(gameDir);
  browser = await launch();
});

after(async () => {
  await browser?.close();
  await server?.close();
});

// An iPhone's screen, 375 x 812 CSS pixels at 3x: upright, the status bar
// and the notch keep 44 px at the top and the home indicator 34 at the
// bottom; turned, the notch keeps 44 at each side and the indicator 21.
const DPR = 3;
const phone = {
  upright: { viewport: { width: 375, height: 812 }, insets: { top: 44, right: 0, bottom: 34, left: 0 } },
  landscape: { viewport: { width: 812, height: 375 }, insets: { top: 0, right: 44, bottom: 21, left: 44 } },
};

function contentFor(w, h) {
  if (w > h) [w, h] = [h, w];
  return h * 2 >= w * 3 ? { width: 800, height: Math.ceil((800 * h) / w) } : { width: Math.ceil((1200 * w) / h), height: 1200 };
}

// The inset strips of a shot, in its pixels.
function strips({ viewport: v, insets: i }) {
  const W = v.width * DPR, H = v.height * DPR;
  return [
    i.top && { x: 0, y: 0, width: W, height: i.top * DPR },
    i.bottom && { x: 0, y: H - i.bottom * DPR, width: W, height: i.bottom * DPR },
    i.left && { x: 0, y: 0, width: i.left * DPR, height: H },
    i.right && { x: W - i.right * DPR, y: 0, width: i.right * DPR, height: H },
  ].filter(Boolean);
}

// Every pixel of the strips black, and the picture between them not.
async function clearOfInsets(page, orientation, name) {
  const o = phone[orientation];
  const png = await shot(page, `safe-${orientation}-${name}`);
  const s = strips(o);
  const i = o.insets, v = o.viewport;
  const inner = { x: i.left * DPR, y: i.top * DPR, width: (v.width - i.left - i.right) * DPR, height: (v.height - i.top - i.bottom) * DPR };
  const shares = await darkShares(page, png, [...s, inner]);
  const picture = shares.pop();
  shares.forEach((share, k) => assert.equal(share, 1, `${name}: ${(100 * (1 - share)).toFixed(2)} % of strip ${JSON.stringify(s[k])} is drawn on`));
  assert.ok(picture < 0.95, `${name}: the picture is there (${Math.round(picture * 100)} % black)`);
}

async function phoneContext(o) {
  const context = await browser.newContext({ viewport: o.viewport, deviceScaleFactor: DPR, hasTouch: true, isMobile: true });
  const page = await context.newPage();
  const cdp = await context.newCDPSession(page);
  await cdp.send('Emulation.setSafeAreaInsetsOverride', { insets: o.insets });
  return { context, page, cdp };
}

for (const orientation of ['upright', 'landscape']) {
  test(`phone ${orientation} with a notch: title, question, dialogs and success screen clear of the insets`, async () => {
    const o = phone[orientation];
    const { context, page } = await phoneContext(o);
    try {
      await openGame(context, server.url, { page });
      // No Hints left: Hint opens the out-of-lifelines dialog.
      await storeBoxes(page, { 'skips.json': '{"skips":5}\n', 'removes.json': '{"removes":5}\n', 'hints.json': '{"hints":0}\n' });
      await openGame(context, server.url, { page });
      let d = await settled(page, 'start');
      const i = o.insets, v = o.viewport;
      const safe = { x: i.left * DPR, y: i.top * DPR, width: (v.width - i.left - i.right) * DPR, height: (v.height - i.top - i.bottom) * DPR };
      assert.deepEqual(d.safe_area, safe, 'the dump names the safe rectangle');
      assert.deepEqual(d.content, contentFor(safe.width, safe.height), 'the content area is the safe rectangle\'s');
      await clearOfInsets(page, orientation, 'title');

      // Real touches, placed by the safe rectangle, land.
      d = await startPlay(page);
      await clearOfInsets(page, orientation, 'question');
      await tap(page, 'hint');
      const message = 'You are down to Zero!  Start Again?...';
      await until(page, (x, m) => JSON.stringify(x.stage).includes(JSON.stringify(m)), message);
      await clearOfInsets(page, orientation, 'out-of-lifelines');
      await tap(page, 'Cancel');
      await until(page, (x, m) => !JSON.stringify(x.stage).includes(JSON.stringify(m)), message);

      // The stars rise from below the picture and Next slides in from its
      // left: caught on their way, and settled.
      await tap(page, 'answer2');
      await settled(page, 'next');
      await page.waitForTimeout(300);
      await clearOfInsets(page, orientation, 'success-on-the-way');
      await page.waitForTimeout(1800);
      await clearOfInsets(page, orientation, 'success');

    } finally {
      await context.close();
    }
    // The whole game on the virtual clock, to the end-of-game dialog, in a
    // browser of its own: this Chromium drops the insets it emulates on
    // some reloads of a page.
    const fresh = await phoneContext(o);
    try {
      await openGame(fresh.context, server.url, { page: fresh.page });
      const d = await settled(fresh.page, 'start');
      const script = execFileSync(playScript, ['--height', String(d.content.height)], { encoding: 'utf8' });
      const r = await fresh.page.evaluate((s) => window.kavessa.run(s), script);
      assert.equal(r.status, 0, r.errors);
      assert.ok(JSON.stringify((await dump(fresh.page)).stage).includes('Thank you for playing'), 'the end-of-game dialog is up');
      await clearOfInsets(fresh.page, orientation, 'end-of-game');
    } finally {
      await fresh.context.close();
    }
  });
}

test('phone turned during play: the picture moves into the new safe rectangle and touches follow', async () => {
  const { context, page, cdp } = await phoneContext(phone.upright);
  try {
    await openGame(context, server.url, { page });
    await settled(page, 'start');
    await clearOfInsets(page, 'upright', 'before-turning');
    await cdp.send('Emulation.setSafeAreaInsetsOverride', { insets: phone.landscape.insets });
    await page.setViewportSize(phone.landscape.viewport);
    await page.waitForFunction((w) => document.getElementById('canvas').width === w, phone.landscape.viewport.width * DPR);
    const d = await until(page, (x, safe) => x.safe_area.x === safe.x && x.safe_area.height === safe.height,
      { x: 44 * DPR, height: (375 - 21) * DPR });
    await page.waitForTimeout(200);
    await clearOfInsets(page, 'landscape', 'after-turning');
    // Laid out at launch, the content area stays; the touch lands on Start.
    assert.deepEqual(d.content, contentFor(375 * DPR, (812 - 44 - 34) * DPR));
    await tap(page, 'start');
    await settled(page, 'ques1');
    await clearOfInsets(page, 'landscape', 'question-after-turning');
  } finally {
    await context.close();
  }
});
