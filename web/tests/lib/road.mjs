// The main road, played the same way in any engine (a driver of
// lib/engines.mjs): the title, question 1 answered right, the success
// screen and its cheer, Next, a lifeline saved and read back after a reload,
// then the site gone and the game reloaded from its service worker alone.
// On the way, the sound: started by the first touch, resting on a still
// screen, woken by the next touch and kept awake for the cheer that follows
// it.

import assert from 'node:assert/strict';
import { artInUse } from './game.mjs';

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Waits until test(dump, arg) holds in the page (test runs there); the dump.
export async function until(d, test, arg = null, timeout = 15000) {
  const end = Date.now() + timeout;
  const src = `(a) => (${test})(window.kavessa.dump(), a)`;
  for (;;) {
    if (await d.evaluate(src, arg)) return d.evaluate('() => window.kavessa.dump()');
    if (Date.now() > end) {
      const x = await d.evaluate('() => window.kavessa.dump()').catch(() => null);
      // The page's own message over the game, if it put one up.
      const said = await d.evaluate("() => [...document.querySelectorAll('.over, #notice')].filter((e) => !e.hidden).map((e) => e.innerText.replace(/\\s+/g, ' ').trim())").catch(() => []);
      throw new Error(`${d.name}: waiting for ${test}\nscene ${x?.scene}, transition ${JSON.stringify(x?.transition)}, ` +
        `state ${JSON.stringify(x?.state)}${said.length ? `\nthe page says: ${said.join(' | ')}` : ''}`);
    }
    await sleep(50);
  }
}

const settled = (d, scene) => until(d, (x, s) => x.scene === s && x.transition === null, scene);

// The title is up; shared URLs are recorded, not followed; the sound
// context's states are logged with the page's clock, and so are releases.
export async function ready(d, timeout = 30000) {
  const end = Date.now() + timeout;
  while (!(await d.evaluate('() => !!(window.kavessa && window.kavessa.ready)'))) {
    if (Date.now() > end) throw new Error(`${d.name}: the page has no window.kavessa`);
    await sleep(50);
  }
  let timer;
  await Promise.race([
    d.evaluate(`async () => {
      await window.kavessa.ready;
      window.kavessa.openUrl = () => {};
      const log = window.soundLog = [];
      let last = null;
      const look = () => {
        const c = window.Module && Module.SDL2 && Module.SDL2.audioContext;
        const state = c ? c.state : 'none';
        if (state !== last) log.push([performance.now(), (last = state)]);
      };
      look();
      setInterval(look, 5);
      for (const t of ['touchend', 'mouseup']) addEventListener(t, () => log.push([performance.now(), 'release']), true);
    }`),
    new Promise((resolve, reject) => { timer = setTimeout(() => reject(new Error(`${d.name}: the title did not come up`)), timeout); }),
  ]).finally(() => clearTimeout(timer));
}

// The CSS point of the shown object named so (or showing that image or
// text), in the page: the content area letterboxed into the canvas's safe
// area (as lib/game.mjs's cssPoint).
const POINT = `(name) => {
  const d = window.kavessa.dump();
  const shown = (os, out) => {
    for (const o of os) {
      if (!o || o.visible === false) continue;
      out.push(o);
      if (o.children) shown(o.children, out);
    }
    return out;
  };
  const o = shown(d.stage, []).find((x) => [x.name, x.image, x.text].includes(name));
  if (!o) return null;
  const c = document.getElementById('canvas').getBoundingClientRect();
  const i = window.kavessa.insets ? window.kavessa.insets() : { left: 0, top: 0, right: 0, bottom: 0 };
  const b = { left: c.left + i.left, top: c.top + i.top, width: c.width - i.left - i.right, height: c.height - i.top - i.bottom };
  const s = Math.min(b.width / d.content.width, b.height / d.content.height);
  return { x: b.left + (b.width - d.content.width * s) / 2 + o.x * s, y: b.top + (b.height - d.content.height * s) / 2 + o.y * s };
}`;

export async function tap(d, name, holdMs = 40) {
  const p = await d.evaluate(POINT, name);
  assert.ok(p, `${d.name}: nothing named ${name} is shown`);
  await d.press(p.x, p.y);
  await sleep(holdMs);
  await d.release();
}

const soundLog = (d) => d.evaluate('() => window.soundLog.slice()');
async function soundIs(d, state, timeout) {
  const end = Date.now() + timeout;
  while ((await d.evaluate('() => window.soundLog.at(-1)[1]')) !== state) {
    if (Date.now() > end) throw new Error(`${d.name}: the sound is not ${state} after ${timeout} ms: ${JSON.stringify(await soundLog(d))}`);
    await sleep(20);
  }
}

// The page's own clock: the sound's states after the last release, and
// the one it was in then.
function afterRelease(log) {
  const i = log.findLastIndex(([, s]) => s === 'release');
  const states = log.filter(([, s]) => s !== 'release');
  return { at: log[i][0], states: log.slice(i + 1).filter(([, s]) => s !== 'release'),
    before: log.slice(0, i).filter(([, s]) => s !== 'release').at(-1)?.[1] ?? states[0]?.[1] };
}

// How long after the last touch's end the sound ran (0: it already ran).
async function woken(d, timeout) {
  const end = Date.now() + timeout;
  for (;;) {
    const r = afterRelease(await soundLog(d));
    if (r.before === 'running') return { ms: 0, r };
    const on = r.states.find(([, s]) => s === 'running');
    if (on) return { ms: Math.round(on[0] - r.at), r };
    if (Date.now() > end) throw new Error(`${d.name}: the sound did not run within ${timeout} ms of a touch's end: ${JSON.stringify(r)}`);
    await sleep(20);
  }
}

const continueEnabled = (x) => {
  const walk = (o) => (o.name === 'answer1' ? o : (o.children || []).map(walk).find(Boolean));
  return x.scene === 'next' && x.stage.map(walk).find(Boolean)?.enabled === true;
};

// Plays the road at url (the page with its service worker); goOffline()
// takes the site away. Returns what it measured.
export async function mainRoad(d, url, goOffline) {
  const figures = {};
  const t0 = Date.now();
  await d.goto(url);
  await ready(d);
  await settled(d, 'start');

  // The first touch starts the sound.
  await tap(d, 'start');
  let x = await settled(d, 'ques1');
  assert.equal(x.state.level, 1);
  figures.startMs = (await woken(d, 5000)).ms;

  // A still question lets it rest.
  await soundIs(d, 'suspended', 5000);

  // The right answer held well past the rest time (2 s after the touch
  // began and its click): the touch's end wakes the sound, which must stay
  // awake for the cheer 100 ms later, which no touch carries (WebKit on a
  // phone refuses a wake that no gesture carries). Held 2.6 s, the rest
  // fell just after the touch's end and WebKitGTK caught the fault; held
  // 3.5 s it falls inside the hold wherever the click ends.
  await tap(d, 'answer2', 3500);
  x = await until(d, continueEnabled);
  assert.ok(x.events.some((e) => e.type === 'sound' && e.name === 'cheers'), `${d.name}: no cheer`);
  const { ms, r } = await woken(d, 2000);
  figures.wakeMs = ms;
  const rested = r.states.find(([t, s]) => s === 'suspended' && t - r.at < 2000);
  assert.equal(rested, undefined, `${d.name}: the sound rested ${rested && Math.round(rested[0] - r.at)} ms after the touch, before its cheer`);

  // Next, question 2, and a Hint: saved.
  await tap(d, 'answer1');
  x = await settled(d, 'ques2');
  assert.equal(x.state.level, 2);
  await tap(d, 'hint');
  x = await until(d, (y) => y.events.some((e) => e.type === 'save' && e.box === 'hints' && e.value === 9 && e.ok));

  // The service worker keeps the game once it controls the page and holds
  // every file this screen's density and shape need: the page's and the
  // ones its decoding workers fetched, which the worker is told of and
  // fetches itself a little later.
  const lists = await d.evaluate("() => fetch('assets.json').then((r) => r.json())");
  const needed = ['index.html', 'kavessa-trivia.wasm', ...[...lists.common, ...artInUse(x, lists)].map((f) => `assets/${f}`)];
  const end = Date.now() + 30000;
  for (;;) {
    const left = await d.evaluate(`async (needed) => {
      const names = (await caches.keys()).filter((n) => n.startsWith('kavessa-trivia-'));
      if (!navigator.serviceWorker.controller || names.length !== 1) return needed;
      const kept = new Set((await (await caches.open(names[0])).keys()).map((q) => new URL(q.url).pathname.slice(1)));
      return needed.filter((f) => !kept.has(f));
    }`, needed);
    if (!left.length) break;
    if (Date.now() > end) throw new Error(`${d.name}: the service worker does not keep ${left.join(', ')}`);
    await sleep(100);
  }
  figures.secure = await d.evaluate('() => window.isSecureContext');

  // Read back after a reload.
  await d.reload();
  await ready(d);
  x = await settled(d, 'start');
  assert.equal(x.state.Hints, 9, `${d.name}: the hint used was not kept across a reload`);
  // The site goes once this page has every file (the later screens' come
  // after the title): a page cut off in the middle of its load is another
  // road than a game reopened offline.
  await d.evaluate('() => window.kavessa.assetsIn.then(() => true)');

  // The site gone: the game comes from its worker, and plays.
  await goOffline();
  await d.reload();
  await ready(d);
  x = await settled(d, 'start');
  assert.equal(x.state.Hints, 9);
  await tap(d, 'start');
  x = await settled(d, 'ques1');
  assert.ok(x.stage.length > 0);
  assert.deepEqual(d.faults(), [], `${d.name}: faults`);
  figures.roadMs = Date.now() - t0;
  return figures;
}
