// The raw SDL2 page (bench/web) in Debian's chromium on a phone, a small
// phone, a tablet and a desktop window: its canvas fills the viewport in
// device pixels, it draws the backdrop of the density it needs, draws again
// after a rotation and not while nothing changes. Also the page that checks
// every WebAssembly library works in a browser. The backdrop is the game
// page's own file (bench/web links its assets).
//
// KAVESSA_WEB_BENCH_DIR: the built pages (default build/web-bench/page);
// KAVESSA_SHOTS: where the screenshots go (default build/web-tests/shots).

import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, existsSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { startServer } from '../server.mjs';
import { launch, contexts, screens } from './lib/browser.mjs';

const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const pageDir = process.env.KAVESSA_WEB_BENCH_DIR || path.join(repo, 'build/web-bench/page');
const shots = process.env.KAVESSA_SHOTS || path.join(repo, 'build/web-tests/shots');

let server, browser;

before(async () => {
  assert.ok(existsSync(path.join(pageDir, 'raw_page.html')),
    `no ${pageDir}/raw_page.html: build bench/web first (web/tests/run.sh does)`);
  mkdirSync(shots, { recursive: true });
  server = await startServer(pageDir);
  browser = await launch();
});

after(async () => {
  await browser?.close();
  await server?.close();
});

// What the page shows of itself once it has drawn `frames` frames or more.
async function drawn(page, frames = 1) {
  await page.waitForFunction((n) => (window.rawPage?.frames ?? 0) >= n, frames, { timeout: 15000 });
  return page.evaluate(() => {
    const c = document.getElementById('canvas');
    const r = c.getBoundingClientRect();
    return {
      ...window.rawPage,
      canvasW: c.width, canvasH: c.height, cssW: r.width, cssH: r.height,
      innerW: innerWidth, innerH: innerHeight, dpr: devicePixelRatio,
    };
  });
}

// Turned on its side, the raw page picks its art again for the canvas as it
// stands: a phone's landscape canvas is too low for 1.3 pixels a unit.
const turnedDensity = { phone: '', 'small phone': '', tablet: '@2x', desktop: '' };

function assertFills(s, name, density) {
  assert.equal(s.cssW, s.innerW, `${name}: canvas as wide as the viewport`);
  assert.equal(s.cssH, s.innerH, `${name}: canvas as tall as the viewport`);
  assert.equal(s.canvasW, Math.floor(s.innerW * s.dpr), `${name}: canvas width in device pixels`);
  assert.equal(s.canvasH, Math.floor(s.innerH * s.dpr), `${name}: canvas height in device pixels`);
  assert.equal(s.drawW, s.canvasW, `${name}: last frame drawn at the canvas width`);
  assert.equal(s.drawH, s.canvasH, `${name}: last frame drawn at the canvas height`);
  assert.equal(s.density, density, `${name}: backdrop density`);
}

for (const [name, options] of Object.entries(contexts)) {
  test(`raw page on a ${name}: fills the screen, redraws only on change`, async () => {
    const context = await browser.newContext(options);
    const page = await context.newPage();
    const errors = [];
    page.on('pageerror', (e) => errors.push(String(e)));
    page.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
    const requested = [];
    page.on('request', (r) => requested.push(new URL(r.url()).pathname));
    try {
      await page.goto(server.url + 'raw_page.html');
      const s = await drawn(page);
      const { width, height } = options.viewport;
      assert.equal(s.dpr, options.deviceScaleFactor);
      assert.deepEqual([s.innerW, s.innerH], [width, height]);
      assertFills(s, name, screens[name].suffix);
      // Only the backdrop of the density and shape in use is downloaded.
      assert.match(s.file, new RegExp(`^startPage(-[\\d.]+x[\\d.]+)?${s.density}\\.png$`), name);
      assert.deepEqual(requested.filter((p) => p.startsWith('/assets/')), [`/assets/${s.file}`], name);
      await page.screenshot({ path: path.join(shots, `raw-${name.replace(' ', '-')}.png`) });

      // A still page draws nothing.
      await page.waitForTimeout(500);
      const still = await drawn(page);
      assert.equal(still.frames, s.frames, `${name}: frames drawn while nothing changed`);

      // Rotated: the canvas follows and one more frame is drawn for it.
      await page.setViewportSize({ width: height, height: width });
      await page.waitForFunction(([w, h]) => {
        const c = document.getElementById('canvas');
        return window.rawPage.drawW === w && window.rawPage.drawH === h && c.width === w;
      }, [Math.floor(height * s.dpr), Math.floor(width * s.dpr)], { timeout: 15000 });
      const turned = await drawn(page, s.frames + 1);
      assertFills(turned, `${name} rotated`, turnedDensity[name]);
      await page.screenshot({ path: path.join(shots, `raw-${name.replace(' ', '-')}-rotated.png`) });
      assert.deepEqual(errors, []);
    } finally {
      await context.close();
    }
  });
}

test('every WebAssembly library works in the browser', async () => {
  const context = await browser.newContext(contexts.desktop);
  const page = await context.newPage();
  const lines = [];
  page.on('console', (m) => lines.push(m.text()));
  page.on('pageerror', (e) => lines.push(`FAIL page error: ${e}`));
  try {
    const done = page.waitForEvent('console', { predicate: (m) => m.text().startsWith('checks:'), timeout: 20000 });
    await page.goto(server.url + 'toolchain_check.html');
    await done;
    const report = lines.join('\n');
    for (const want of ['PNG', 'JPG', 'MP3', 'font'])
      assert.match(report, new RegExp(`^ok .*${want}`, 'm'), report);
    assert.doesNotMatch(report, /FAIL/, report);
    assert.match(report, /^checks: 0 failed$/m, report);
  } finally {
    await context.close();
  }
});
