// The built site as a real host serves it: Debian's nginx with the game's
// own configuration (web/nginx.conf), over https with a certificate made
// for the test, under a name that is not loopback, so the secure context
// the service worker needs comes from https alone. The headers a browser
// relies on, then the main road through it in Chromium.

import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { request } from 'node:https';
import { request as plainRequest } from 'node:http';
import { checkBuilt, gameDir } from './lib/game.mjs';
import { openEngine } from './lib/engines.mjs';
import { mainRoad } from './lib/road.mjs';
import { startNginx, nginxMissing, siteName } from './lib/nginx.mjs';

const skip = nginxMissing() ?? false;
let site;

before(async () => {
  if (skip) return;
  checkBuilt();
  site = await startNginx(gameDir);
});

after(async () => {
  await site?.close();
});

// One request to the site by its name, trusting the test's certificate
// only; the status, headers and body's length.
function get(pathname, headers = {}, { https = true } = {}) {
  return new Promise((resolve, reject) => {
    const req = (https ? request : plainRequest)({
      host: '127.0.0.1', port: https ? site.httpsPort : site.httpPort, path: pathname, servername: siteName,
      ca: site.cert, headers: { Host: siteName, ...headers },
    }, (res) => {
      let n = 0;
      res.on('data', (b) => { n += b.length; });
      res.on('end', () => resolve({ status: res.statusCode, headers: res.headers, bytes: n }));
    });
    req.on('error', reject);
    req.end();
  });
}

test('nginx: the types, the brotli copies, gzip, revalidation and the caching a browser relies on', { skip }, async () => {
  for (const [file, type, encoding] of [
    ['/', 'text/html', 'br'],
    ['/kavessa-trivia.wasm', 'application/wasm', 'br'],
    ['/kavessa-trivia.js', 'application/javascript', 'br'],
    ['/manifest.webmanifest', 'application/manifest+json', 'br'],
    ['/sw.js', 'application/javascript', 'br'],
    ['/assets/click.mp3', 'audio/mpeg', undefined],
  ]) {
    const r = await get(file, { 'Accept-Encoding': 'gzip, deflate, br' });
    assert.equal(r.status, 200, file);
    assert.equal(r.headers['content-type'].split(';')[0], type, file);
    assert.equal(r.headers['content-encoding'], encoding, `${file}: encoding`);
    assert.equal(r.headers['cache-control'], 'no-cache', `${file}: caching`);
    assert.equal(r.headers['x-content-type-options'], 'nosniff', file);
  }
  // The brotli copy is what goes out, and a browser without brotli gets gzip.
  const br = await get('/kavessa-trivia.wasm', { 'Accept-Encoding': 'br' });
  const gz = await get('/kavessa-trivia.wasm', { 'Accept-Encoding': 'gzip' });
  const raw = await get('/kavessa-trivia.wasm');
  assert.equal(gz.headers['content-encoding'], 'gzip');
  assert.equal(raw.headers['content-encoding'], undefined);
  assert.ok(br.bytes < gz.bytes && gz.bytes < raw.bytes, `br ${br.bytes}, gzip ${gz.bytes}, raw ${raw.bytes}`);
  assert.match(br.headers.vary || '', /Accept-Encoding/);
  // A copy the browser holds is revalidated, not sent again.
  const again = await get('/kavessa-trivia.wasm', { 'If-None-Match': raw.headers.etag });
  assert.equal(again.status, 304);
  // Plain http only sends the browser to https.
  const plain = await get('/index.html', {}, { https: false });
  assert.equal(plain.status, 301);
  assert.equal(plain.headers.location, `https://${siteName}/index.html`);
});

test('nginx: the main road over https in Chromium: a secure context, the service worker installed, then the site gone', { skip }, async (t) => {
  const started = Date.now();
  const d = await openEngine('chromium', {
    args: [`--host-resolver-rules=MAP ${siteName} 127.0.0.1`, `--ignore-certificate-errors-spki-list=${site.spki}`],
  });
  try {
    const f = await mainRoad(d, site.url, () => site.stop());
    assert.equal(f.secure, true, 'the page is no secure context');
    t.diagnostic(`chromium over https through nginx: the road in ${(f.roadMs / 1000).toFixed(1)} s (${((Date.now() - started) / 1000).toFixed(1)} s with the browser's start); ` +
      `sound running ${f.startMs} ms after the first touch's end, woken ${f.wakeMs} ms after a touch's end`);
  } finally {
    await d.close();
  }
});
