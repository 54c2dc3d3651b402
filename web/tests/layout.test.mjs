// Text laid out the same in the page as on the desktop: one script played by
// the desktop binary and by the page, on the same screen, and every text's
// size and line breaks held against each other on every question screen,
// every success screen's praise line and both dialogs.
//
// KAVESSA_DESKTOP_BUILD: the desktop build to hold the page against
// (default build/ci, which scripts/test.sh builds first).

import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { startServer } from '../server.mjs';
import { launch, contexts } from './lib/browser.mjs';
import { checkBuilt, gameDir, openGame, dump, shown, repo, storeBoxes } from './lib/game.mjs';

const desktop = process.env.KAVESSA_DESKTOP_BUILD || path.join(repo, 'build/ci');
const binary = path.join(desktop, 'kavessa-trivia');
const playScript = path.join(desktop, 'play_script');

let server, browser;

before(async () => {
  checkBuilt();
  for (const f of [binary, playScript]) {
    assert.ok(existsSync(f), `no ${f}: build the desktop first (cmake --build --preset ci)`);
  }
  server = await startServer(gameDir);
  browser = await launch();
});

after(async () => {
  await browser?.close();
  await server?.close();
});

// A run's `dump -` output is one pretty-printed JSON object after another.
const dumpsOf = (output) => output.split(/^}$/m).filter((s) => s.trim()).map((s) => JSON.parse(`${s}}`));

// Every text shown, in stage order, as laid out.
const texts = (d) => shown(d.stage).filter((o) => o.type === 'text')
  .map(({ name, text, font, size, x, y, width, height, wrap, align, lines }) =>
    ({ name, text, font, size, x, y, width, height, wrap, align, lines }));

function playDesktop(screen, script, boxes = {}) {
  const dir = mkdtempSync(path.join(tmpdir(), 'kavessa-layout-'));
  try {
    for (const [name, text] of Object.entries(boxes)) writeFileSync(path.join(dir, name), text);
    const out = execFileSync(binary, ['--headless', '--screen', `${screen.width}x${screen.height}`,
      '--data-dir', dir, '--seed', '1', '--script', '-'],
    { input: script, encoding: 'utf8', maxBuffer: 1 << 30, stdio: ['pipe', 'pipe', 'ignore'] });
    return dumpsOf(out);
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

async function playPage(page, script) {
  const r = await page.evaluate((s) => window.kavessa.run(s), script);
  assert.equal(r.status, 0, `the page's run failed: ${r.errors}`);
  return dumpsOf(r.output);
}

function sameLayout(pageDumps, desktopDumps, what) {
  assert.equal(pageDumps.length, desktopDumps.length, `${what}: as many dumps on both`);
  const praise = new Map();
  let compared = 0;
  for (let i = 0; i < pageDumps.length; i++) {
    const [p, q] = [pageDumps[i], desktopDumps[i]];
    assert.equal(p.scene, q.scene, `${what}, dump ${i}: the same scene`);
    const [pt, qt] = [texts(p), texts(q)];
    // The praise line is drawn at random: each seen on both sides is held
    // against itself, whichever screen showed it.
    for (const t of pt.filter((t) => t.name === 'text1' && p.scene === 'next')) praise.set(t.text, t);
    const others = (ts, d) => ts.filter((t) => !(t.name === 'text1' && d.scene === 'next'));
    const [po, qo] = [others(pt, p), others(qt, q)];
    for (const t of po) assert.ok(t.lines?.length, `${what}, dump ${i}: "${t.text}" says where it breaks`);
    assert.deepEqual(po, qo, `${what}, dump ${i} (${p.scene}): every text measured and broken alike`);
    compared += po.length;
  }
  let praised = 0;
  for (const q of desktopDumps) {
    for (const t of texts(q).filter((t) => t.name === 'text1' && q.scene === 'next')) {
      if (!praise.has(t.text)) continue;
      assert.deepEqual(praise.get(t.text), t, `${what}: the praise line "${t.text}" measured alike`);
      praised++;
    }
  }
  return { compared, praised };
}

test('phone: every question screen, praise line and both dialogs are laid out as on the desktop', async () => {
  const context = await browser.newContext(contexts.phone);
  try {
    let page = await openGame(context, server.url);
    const { screen, content } = await dump(page);

    // The whole game, answered right, on to the end-of-game dialog.
    const script = execFileSync(playScript, ['--height', String(content.height), '--dumps'], { encoding: 'utf8' });
    const whole = sameLayout(await playPage(page, script), playDesktop(screen, script), 'the whole game');
    // Not held against nothing: every screen's texts, and the praise lines
    // both sides happened to draw.
    assert.ok(whole.compared > 250 && whole.praised > 0, `held ${whole.compared} texts, ${whole.praised} praise lines`);

    // The out-of-lifelines dialog, from a Skip touched at zero.
    const zero = { 'skips.json': '{"skips":0}\n', 'removes.json': '{"removes":3}\n', 'hints.json': '{"hints":0}\n' };
    await storeBoxes(page, zero);
    page = await openGame(context, server.url, { page });
    const w = content.width, h = content.height;
    const dialog = `tap ${w / 2} ${h - 200}\nwait 400\ndump -\ntap ${w / 2 - 250} ${h - 120}\nwait 100\ndump -\n`;
    const opened = await playPage(page, dialog);
    assert.ok(JSON.stringify(opened[1].stage).includes('You are down to Zero!'), 'the dialog is open');
    sameLayout(opened, playDesktop(screen, dialog, zero), 'the out-of-lifelines dialog');
    assert.deepEqual(page.faults, []);
  } finally {
    await context.close();
  }
});
