// What the player asks of the system, emulated in the browser: less motion
// (prefers-reduced-motion) puts the stars in place and Next in place at the
// same moment as ever; more contrast (prefers-contrast, forced-colors) puts
// every text on a plate, measured from the page's own screenshots.

import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { inflateSync } from 'node:zlib';
import { startServer } from '../server.mjs';
import { launch, contexts } from './lib/browser.mjs';
import { checkBuilt, gameDir, openGame, dump, flat, shot, settled, tap } from './lib/game.mjs';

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

// A script on the game's virtual clock; its dumps, in order.
async function runScript(page, script) {
  const r = await page.evaluate((s) => window.kavessa.run(s), script);
  assert.equal(r.status, 0, r.errors);
  return r.output.trim().split(/\n(?=\{)/).map((t) => JSON.parse(t));
}

const named = (d, scene, name) => {
  const view = d.stage.find((v) => v.scene === scene);
  return view ? flat(view.children).find((o) => o.name === name) : undefined;
};

test('phone, less motion: the stars rest in their slots from the first frames, Next takes a tap when it always did', async () => {
  const seen = {};
  for (const reducedMotion of ['no-preference', 'reduce']) {
    const context = await browser.newContext({ ...contexts.phone, reducedMotion });
    try {
      const page = await openGame(context, server.url);
      const d = await settled(page, 'start');
      assert.equal(d.preferences.reduced_motion, reducedMotion === 'reduce');
      const { width: w, height: h } = d.content;
      // Start, the right answer (the second), frames 0 to 2, then every
      // frame from 1900 ms until Next has been tapped.
      let script = `tap ${w / 2} ${h - 200}\nwait 300\ntap ${w / 2} ${h - 600 + 50}\n`;
      for (let f = 0; f < 3; ++f) script += 'dump -\nwait 33\n';
      script += 'wait 1800\n';
      for (let f = 0; f < 6; ++f) script += 'dump -\nwait 33\n';
      script += `tap ${w / 2} ${h - 235}\nwait 600\ndump -\n`;
      const dumps = await runScript(page, script);
      const enabled = dumps.slice(3, 9).find((x) => named(x, 'next', 'answer1')?.enabled);
      assert.ok(enabled, 'Next took a tap by 2100 ms');
      // The page's clock ran in real time before the script: times are
      // counted from the success screen's entry.
      const entry = dumps[0].events.findLast((e) => e.type === 'scene' && e.to === 'next').t;
      const last = dumps.at(-1);
      const after = last.events.filter((e) => e.t >= entry && e.type !== 'console').map((e) => ({ ...e, t: e.t - entry }));
      seen[reducedMotion] = { first: dumps.slice(0, 3), enabledAt: enabled.time_ms - entry, last, after };
    } finally {
      await context.close();
    }
  }
  const plain = seen['no-preference'], still = seen.reduce;
  assert.equal(still.enabledAt, plain.enabledAt, 'Next usable at the same moment');
  assert.equal(still.last.scene, 'ques2');
  assert.ok(plain.after.some((e) => e.name === 'cheers'));
  assert.deepEqual(still.after, plain.after, 'every sound, scene and save from the entry on, at the same moment');
  for (const d of still.first) {
    for (const n of [1, 2, 3]) {
      const star = named(d, 'next', `star${n}`), slot = named(d, 'next', `slot${n}`);
      assert.deepEqual([star.x, star.y, star.visible], [slot.x, slot.y, true], `star ${n} at ${d.time_ms} ms`);
    }
    assert.equal(named(d, 'next', 'answer1').visible, false, 'Next not shown sliding');
  }
  assert.notEqual(named(plain.first[0], 'next', 'star2').y, named(still.first[0], 'next', 'star2').y);
});

// A PNG from the page's screenshot as RGB rows (8-bit, RGB or RGBA, not
// interlaced, as Chromium writes them).
function decodePng(buf) {
  let at = 8, w = 0, h = 0, channels = 0;
  const idat = [];
  while (at < buf.length) {
    const len = buf.readUInt32BE(at), type = buf.toString('latin1', at + 4, at + 8), data = buf.subarray(at + 8, at + 8 + len);
    if (type === 'IHDR') {
      w = data.readUInt32BE(0);
      h = data.readUInt32BE(4);
      assert.equal(data[8], 8, 'bit depth');
      channels = { 2: 3, 6: 4 }[data[9]];
      assert.ok(channels, `colour type ${data[9]}`);
    } else if (type === 'IDAT') {
      idat.push(data);
    }
    at += 12 + len;
  }
  const raw = inflateSync(Buffer.concat(idat)), stride = w * channels, px = new Uint8Array(h * stride);
  for (let y = 0; y < h; ++y) {
    const f = raw[y * (stride + 1)], line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let x = 0; x < stride; ++x) {
      const a = x >= channels ? px[y * stride + x - channels] : 0, b = y > 0 ? px[(y - 1) * stride + x] : 0;
      const c = x >= channels && y > 0 ? px[(y - 1) * stride + x - channels] : 0;
      const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
      const pred = [0, a, b, (a + b) >> 1, pa <= pb && pa <= pc ? a : pb <= pc ? b : c][f];
      px[y * stride + x] = (line[x] + pred) & 255;
    }
  }
  return { w, h, at: (x, y) => [0, 1, 2].map((k) => px[y * stride + x * channels + k] / 255) };
}

const lum = ([r, g, b]) => {
  const lin = (v) => (v <= 0.04045 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4);
  return 0.2126 * lin(r) + 0.7152 * lin(g) + 0.0722 * lin(b);
};
const ratio = (a, b) => (Math.max(lum(a), lum(b)) + 0.05) / (Math.min(lum(a), lum(b)) + 0.05);

// Every text shown at full opacity and in play (what lies under a dialog
// and the labels of answers that take no touch are out, as WCAG leaves
// them out): the pixels just outside its box against the one inside that
// stands out most from them.
async function textContrasts(page) {
  const d = await dump(page), png = decodePng(await page.screenshot());
  const r = await page.evaluate(() => {
    const b = document.getElementById('canvas').getBoundingClientRect();
    return { left: b.left, top: b.top, width: b.width, height: b.height, dpr: window.devicePixelRatio };
  });
  const s = Math.min(r.width / d.content.width, r.height / d.content.height) * r.dpr;
  const ox = r.left * r.dpr + (r.width * r.dpr - d.content.width * s) / 2, oy = r.top * r.dpr + (r.height * r.dpr - d.content.height * s) / 2;
  const top = d.stage.filter((o) => o.type === 'group' && o.visible && !o.scene && o.children.length && o.name !== 'focusRing').at(-1);
  const out = [], inactive = new Set();
  const walk = (objects, x0, y0, sx0, sy0, a0, inPlay) => {
    for (const o of objects) {
      if (!o.visible) continue;
      const x = x0 + sx0 * o.x, y = y0 + sy0 * o.y, sx = sx0 * o.scale_x, sy = sy0 * o.scale_y, a = a0 * o.opacity;
      const counted = inPlay || o === top;
      if (o.type === 'button' && !o.enabled) inactive.add(`${o.name}Text`);
      if (o.children) walk(o.children, x, y, sx, sy, a, counted);
      if (o.type !== 'text' || !counted || a < 1 || inactive.has(o.name)) continue;
      const hw = Math.abs(o.width * sx) / 2, hh = Math.abs(o.height * sy) / 2;
      const l = Math.max(0, Math.floor(ox + (x - hw) * s) - 2), rt = Math.min(png.w - 1, Math.ceil(ox + (x + hw) * s) + 2);
      const t = Math.max(0, Math.floor(oy + (y - hh) * s) - 2), b = Math.min(png.h - 1, Math.ceil(oy + (y + hh) * s) + 2);
      const behind = [];
      for (let px = l; px <= rt; ++px) behind.push(png.at(px, t), png.at(px, b));
      for (let py = t; py <= b; ++py) behind.push(png.at(l, py), png.at(rt, py));
      const middle = behind.map(lum).sort((p, q) => p - q)[behind.length >> 1];
      let ink = behind[0], far = -1;
      for (let py = t; py <= b; ++py) {
        for (let px = l; px <= rt; ++px) {
          const c = png.at(px, py), dist = Math.abs(lum(c) - middle);
          if (dist > far) [far, ink] = [dist, c];
        }
      }
      out.push({ name: o.name, text: o.text, ratio: Math.min(...behind.map((c) => ratio(ink, c))) });
    }
  };
  walk(d.stage, 0, 0, 1, 1, 1, !top);
  return out;
}

test('desktop window, more contrast: every text reaches 4.5:1 in the page\'s own screenshots', async () => {
  const context = await browser.newContext({ ...contexts.desktop, contrast: 'more' });
  try {
    const page = await openGame(context, server.url);
    let d = await settled(page, 'start');
    assert.equal(d.preferences.more_contrast, true);
    const measured = [];
    const measure = async (name) => {
      for (const m of await textContrasts(page)) measured.push({ ...m, screen: name });
      await shot(page, `requests-desktop-contrast-${name}`);
    };
    await tap(page, 'start');
    d = await settled(page, 'ques1');
    await measure('question');
    await tap(page, 'answer1');  // wrong: the second is right
    await page.waitForTimeout(200);
    await measure('wrong');
    await tap(page, 'hint');
    await page.waitForTimeout(200);
    await measure('hint');
    await tap(page, 'answer2');
    await settled(page, 'next');
    await page.evaluate(() => window.kavessa.run('wait 2100\n'));
    // The dump is the script's end at once; the picture, the next frame.
    await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
    await measure('success');
    const low = measured.filter((m) => m.ratio < 4.5);
    assert.ok(measured.length >= 20, `${measured.length} texts measured`);
    assert.deepEqual(low, [], 'texts below 4.5:1');
    console.log(`${measured.length} texts measured, the lowest at ${Math.min(...measured.map((m) => m.ratio)).toFixed(2)}:1`);
  } finally {
    await context.close();
  }
  // The system's own colours forced on the page ask for the same.
  const forced = await browser.newContext({ ...contexts.desktop, forcedColors: 'active' });
  try {
    const page = await openGame(forced, server.url);
    assert.equal((await dump(page)).preferences.more_contrast, true);
  } finally {
    await forced.close();
  }
});

// The keyboard's focus ring in the page: Tab and Shift+Tab move it over the
// buttons in reading order, Enter presses the one under it; the game draws
// it over its own picture, above the dialogs too.
test('desktop window: Tab and Shift+Tab move the focus ring, Enter and Space press under it', async () => {
  const context = await browser.newContext(contexts.desktop);
  try {
    const page = await openGame(context, server.url);
    await settled(page, 'start');
    const ring = async () => {
      const d = await dump(page);
      const r = d.stage.find((o) => o.name === 'focusRing');
      if (!r) return null;
      const xs = r.children.map((c) => [c.x - c.width / 2, c.x + c.width / 2]).flat();
      const ys = r.children.map((c) => [c.y - c.height / 2, c.y + c.height / 2]).flat();
      return { x: (Math.min(...xs) + Math.max(...xs)) / 2, y: (Math.min(...ys) + Math.max(...ys)) / 2, top: d.stage.at(-1) === r };
    };
    // The game takes the page's keys on its next frame: waited for.
    const around = async (name) => {
      for (const end = Date.now() + 3000; Date.now() < end; await page.waitForTimeout(30)) {
        const r = await ring(), o = flat((await dump(page)).stage).find((x) => x.name === name && x.visible !== false);
        if (r && o && Math.abs(r.x - o.x) < 1 && Math.abs(r.y - o.y) < 1 && r.top) return true;
      }
      return false;
    };
    assert.equal(await ring(), null, 'no ring before Tab');
    await page.keyboard.press('Tab');
    assert.ok(await around('start'), 'the ring round Start');
    await shot(page, 'requests-desktop-focus-title');
    await page.keyboard.press('Enter');
    await settled(page, 'ques1');
    assert.equal(await ring(), null, 'the change of screen took it away');
    await page.keyboard.press('Shift+Tab');
    assert.ok(await around('hint'), 'the ring round Hint, the last');
    await page.keyboard.press('Shift+Tab');
    assert.ok(await around('remove'), 'the ring round Remove, the one before');
    await page.keyboard.press('Tab');
    assert.ok(await around('hint'));
    await page.keyboard.press('Tab');
    assert.ok(await around('answer1'), 'round again to the first answer');
    await page.keyboard.press('Tab');
    assert.ok(await around('answer2'));
    await shot(page, 'requests-desktop-focus-answer2');
    await page.keyboard.press('Space');  // the right answer
    await settled(page, 'next');
  } finally {
    await context.close();
  }
});
