// Driving the game's page (build/web) as a player does: real touch events
// (CDP Input.dispatchTouchEvent) or the mouse at the place a button is drawn,
// found from window.kavessa.dump(), which also says what the game did.
//
// KAVESSA_WEB_DIR: the built page (default build/web);
// KAVESSA_SHOTS: where screenshots go (default build/web-tests/shots).

import assert from 'node:assert/strict';
import { mkdirSync, existsSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

export const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../..');
export const gameDir = process.env.KAVESSA_WEB_DIR || path.join(repo, 'build/web');
export const shotsDir = process.env.KAVESSA_SHOTS || path.join(repo, 'build/web-tests/shots');

export function checkBuilt() {
  assert.ok(existsSync(path.join(gameDir, 'index.html')) && existsSync(path.join(gameDir, 'kavessa-trivia.wasm')),
    `no game page in ${gameDir}: run scripts/web.sh --build-only first (scripts/test.sh does)`);
  mkdirSync(shotsDir, { recursive: true });
}

// The save boxes' record in IndexedDB, as web/page.js keeps it.
export const storageDb = { name: 'kavessa-trivia', store: 'folders', folder: '/kavessa-trivia' };

// Page errors and console errors, collected for a test to assert none.
export function watch(page) {
  const faults = [];
  page.on('pageerror', (e) => faults.push(`page error: ${e.message}`));
  page.on('console', (m) => { if (m.type() === 'error') faults.push(`console error: ${m.text()}`); });
  page.on('crash', () => faults.push('renderer crashed'));
  return faults;
}

// Opens the game in a page (a new one unless given) and waits for the title
// screen. Shared URLs are recorded, not followed. The service worker is left
// out unless asked for: only the offline tests need it.
export async function openGame(context, url, { page, worker = false } = {}) {
  page ??= await context.newPage();
  page.faults ??= watch(page);
  await page.goto(worker ? url : `${url}${url.includes('?') ? '&' : '?'}no-worker`);
  await ready(page);
  return page;
}

export async function ready(page) {
  await page.waitForFunction(() => window.kavessa && window.kavessa.ready, null, { timeout: 30000 });
  await page.evaluate(async () => {
    await window.kavessa.ready;
    window.kavessa.openUrl = () => {};
  });
}

export const dump = (page) => page.evaluate(() => window.kavessa.dump());

export function flat(objects, out = []) {
  for (const o of objects) {
    if (!o) continue;
    out.push(o);
    if (o.children) flat(o.children, out);
  }
  return out;
}

// The objects shown: visible, in groups that are all visible (a scene left
// but kept has its view hidden).
export function shown(objects, out = []) {
  for (const o of objects) {
    if (!o || o.visible === false) continue;
    out.push(o);
    if (o.children) shown(o.children, out);
  }
  return out;
}

// The shown object named so (or showing that image or text), null when none.
export function find(d, name) {
  return shown(d.stage).find((o) => [o.name, o.image, o.text].includes(name)) ?? null;
}

// Waits until test(dump, arg) holds in the page; test runs there, so it may
// use nothing but its arguments.
export async function until(page, test, arg = null, timeout = 15000) {
  try {
    await page.waitForFunction(({ src, a }) => new Function('d', 'arg', `return (${src})(d, arg);`)(window.kavessa.dump(), a),
      { src: test.toString(), a: arg }, { timeout, polling: 50 });
  } catch (e) {
    const d = await dump(page).catch(() => null);
    throw new Error(`${e.message}\nwaiting for ${test}\nscene ${d?.scene}, transition ${JSON.stringify(d?.transition)}, ` +
      `state ${JSON.stringify(d?.state)}`);
  }
  return dump(page);
}

// The success screen with its continue button slid in and taking touches.
export const continueEnabled = (d) => {
  const walk = (o) => (o.name === 'answer1' ? o : (o.children || []).map(walk).find(Boolean));
  return d.scene === 'next' && d.stage.map(walk).find(Boolean)?.enabled === true;
};

// The scene shown with no fade running.
export const settled = (page, scene, timeout) =>
  until(page, (d, s) => d.scene === s && d.transition === null, scene, timeout);

// A content point (units of the game's content area) as a CSS point of the
// page: the content area is letterboxed into the canvas as it is now, less
// the safe area's insets.
export async function cssPoint(page, x, y) {
  const d = await dump(page);
  const r = await page.evaluate(() => {
    const b = document.getElementById('canvas').getBoundingClientRect();
    const i = window.kavessa.insets();
    return { left: b.left + i.left, top: b.top + i.top, width: b.width - i.left - i.right, height: b.height - i.top - i.bottom };
  });
  const s = Math.min(r.width / d.content.width, r.height / d.content.height);
  return {
    x: r.left + (r.width - d.content.width * s) / 2 + x * s,
    y: r.top + (r.height - d.content.height * s) / 2 + y * s,
  };
}

export async function cdpOf(page) {
  page.cdp ??= await page.context().newCDPSession(page);
  return page.cdp;
}

const touchScreen = async (page) => page.hasTouch ??= await page.evaluate(() => navigator.maxTouchPoints > 0);

// One finger (or the left mouse button where the context has no touch
// screen) put down at a CSS point, and lifted; each returns once the page
// has had the event.
export async function press(page, p) {
  if (await touchScreen(page)) {
    await (await cdpOf(page)).send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x: p.x, y: p.y, id: 1 }] });
  } else {
    await page.mouse.move(p.x, p.y);
    await page.mouse.down();
  }
}

export async function release(page) {
  if (await touchScreen(page)) {
    await (await cdpOf(page)).send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  } else {
    await page.mouse.up();
  }
}

// The CSS point at the centre of the named object shown now.
export async function pointOf(page, name) {
  const o = find(await dump(page), name);
  assert.ok(o, `nothing named ${name} is shown`);
  return cssPoint(page, o.x, o.y);
}

// Real input at a content point: down, held a little, lifted.
export async function tapAt(page, x, y, { holdMs = 40 } = {}) {
  await press(page, await cssPoint(page, x, y));
  await page.waitForTimeout(holdMs);
  await release(page);
}

// Taps the centre of the named object shown now.
export async function tap(page, name, { holdMs = 40 } = {}) {
  await press(page, await pointOf(page, name));
  await page.waitForTimeout(holdMs);
  await release(page);
}

// Title -> Start -> question 1, settled.
export async function startPlay(page) {
  await settled(page, 'start');
  await tap(page, 'start');
  return settled(page, 'ques1');
}

// The art the page fetches for the screen a dump was taken on: the files
// of its density and, of the full-screen pictures, the one shape the title
// loaded (lists: assets.json).
export function artInUse(d, lists) {
  const density = d.image_suffix === '@2x' ? lists.dense : lists.plain;
  const SHAPED = /-(\d+(?:\.\d+)?x\d+(?:\.\d+)?)(@2x)?\.[a-z]+$/;
  const loaded = JSON.stringify(d.stage).match(/"file":"[^"]*-(\d+(?:\.\d+)?x\d+(?:\.\d+)?)(@2x)?\.[a-z]+"/);
  const shape = loaded ? loaded[1] : '';
  // The shape's tag alone: "env1-9x16.jpg" is "env1.jpg"'s (a loose
  // [\d.]+ would take the extension's dot too).
  const shapedStems = new Set(density.filter((f) => SHAPED.test(f)).map((f) => f.replace(/-\d+(?:\.\d+)?x\d+(?:\.\d+)?/, '')));
  return density.filter((f) => {
    const m = SHAPED.exec(f);
    return m ? m[1] === shape : shape === '' || !shapedStems.has(f);
  });
}

// Until the game's service worker controls the page and its one cache keeps
// every file named (paths relative to the page); the cached paths.
export async function workerKeeps(page, files, timeout = 30000) {
  const until = Date.now() + timeout;
  for (;;) {
    const kept = await page.evaluate(async () => {
      const names = (await caches.keys()).filter((n) => n.startsWith('kavessa-trivia-'));
      const out = [];
      for (const n of names) for (const r of await (await caches.open(n)).keys()) out.push(new URL(r.url).pathname.slice(1));
      return { caches: names.length, controlled: !!navigator.serviceWorker.controller, files: out };
    });
    if (kept.caches === 1 && kept.controlled && files.every((f) => kept.files.includes(f))) return kept.files;
    if (Date.now() > until) {
      throw new Error(`the worker keeps ${kept.caches} caches (controlling: ${kept.controlled}), missing ` +
        files.filter((f) => !kept.files.includes(f)).join(', '));
    }
    await page.waitForTimeout(200);
  }
}

export const consoleLines = (d) => d.events.filter((e) => e.type === 'console').map((e) => e.text);
export const saves = (d) => d.events.filter((e) => e.type === 'save');

export async function shot(page, name) {
  return page.screenshot({ path: path.join(shotsDir, `${name.replace(/ /g, '-')}.png`) });
}

// How dark each rectangle (image pixels: {x, y, width, height}) of a PNG
// shot is: the share of its pixels with no channel above 12 of 255. The
// page's own browser decodes the shot.
export async function darkShares(page, png, rects) {
  return page.evaluate(async ({ b64, rects }) => {
    const img = new Image();
    img.src = `data:image/png;base64,${b64}`;
    await img.decode();
    const c = document.createElement('canvas');
    c.width = img.width;
    c.height = img.height;
    const g = c.getContext('2d');
    g.drawImage(img, 0, 0);
    return (rects || [{ x: 0, y: 0, width: img.width, height: img.height }]).map((r) => {
      const { data } = g.getImageData(r.x, r.y, r.width, r.height);
      let dark = 0;
      for (let i = 0; i < data.length; i += 4) if (Math.max(data[i], data[i + 1], data[i + 2]) <= 12) ++dark;
      return dark / (data.length / 4);
    });
  }, { b64: png.toString('base64'), rects });
}

// Writes the stored record of the save boxes before the game is opened, as
// an earlier visit would have left it (files: name to contents). The page
// must be on the game's origin.
export async function storeBoxes(page, files) {
  await page.evaluate(({ db, files }) => new Promise((resolve, reject) => {
    const req = indexedDB.open(db.name, 1);
    req.onupgradeneeded = () => req.result.createObjectStore(db.store);
    req.onerror = () => reject(req.error);
    req.onsuccess = () => {
      const tx = req.result.transaction(db.store, 'readwrite');
      tx.objectStore(db.store).put({ files, saved: Date.now() }, db.folder);
      tx.oncomplete = () => { req.result.close(); resolve(); };
      tx.onabort = () => reject(tx.error);
    };
  }), { db: storageDb, files });
}

// The stored record's files, read without the game (null when none).
export async function storedBoxes(page) {
  return page.evaluate((db) => new Promise((resolve, reject) => {
    const req = indexedDB.open(db.name, 1);
    req.onupgradeneeded = () => req.result.createObjectStore(db.store);
    req.onerror = () => reject(req.error);
    req.onsuccess = () => {
      const get = req.result.transaction(db.store, 'readonly').objectStore(db.store).get(db.folder);
      get.onsuccess = () => { req.result.close(); resolve(get.result ? get.result.files : null); };
      get.onerror = () => reject(get.error);
    };
  }), storageDb);
}

// Each stored box must be a whole box file: {"NAME": count} with the count
// 0 to 10, and nothing but box files and the save's own kept files.
export function assertValidBoxes(files, what = 'stored boxes') {
  assert.ok(files, `${what}: nothing stored`);
  const counts = {};
  for (const [name, text] of Object.entries(files)) {
    const m = /^(skips|removes|hints)\.json(\.prev)?$/.exec(name);
    assert.ok(m, `${what}: unexpected file ${name}`);
    let j;
    assert.doesNotThrow(() => { j = JSON.parse(text); }, `${what}: ${name} is not JSON: ${text}`);
    assert.deepEqual(Object.keys(j), [m[1]], `${what}: ${name} holds ${text}`);
    assert.ok(Number.isInteger(j[m[1]]) && j[m[1]] >= 0 && j[m[1]] <= 10, `${what}: ${name} holds ${text}`);
    if (!m[2]) counts[m[1]] = j[m[1]];
  }
  return counts;
}
