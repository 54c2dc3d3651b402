// A small static file server for the browser build (scripts/web.sh) and its
// tests: loopback
// only unless told otherwise, compressed as a static host serves it (the
// precompressed NAME.br beside a file where the browser accepts brotli, as
// web/precompress.mjs makes them; else gzip where it accepts that) and 304 for
// a copy the browser already holds (so byte counts are those a phone
// downloads; `sent` lists each response), correct types for WebAssembly,
// and nothing served from outside its folder.
//
//   node web/server.mjs ROOT [--port N] [--host ADDRESS]
//   node web/server.mjs --check [--port N] [--host ADDRESS]   only tries the port
//
// Prints "serving ROOT on http://HOST:PORT/" once listening, and on an
// address other devices reach, the addresses they can open. A port in use
// is one line and exit status 2.

import { createServer } from 'node:http';
import { promises as fs } from 'node:fs';
import path from 'node:path';
import { gzipSync } from 'node:zlib';
import { fileURLToPath } from 'node:url';
import { networkInterfaces } from 'node:os';

const types = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.data': 'application/octet-stream',
  '.json': 'application/json',
  '.webmanifest': 'application/manifest+json',
  '.css': 'text/css; charset=utf-8',
  '.png': 'image/png',
  '.jpg': 'image/jpeg',
  '.svg': 'image/svg+xml',
  '.mp3': 'audio/mpeg',
  '.wav': 'audio/wav',
  '.ttf': 'font/ttf',
  '.otf': 'font/otf',
  '.ico': 'image/x-icon',
};
// Already compressed formats go as they are.
const compressible = new Set(['.html', '.js', '.mjs', '.wasm', '.data', '.json', '.webmanifest', '.css', '.svg', '.wav', '.ttf', '.otf']);

// headers: more headers on every file (the benchmarks ask for cross-origin
// isolation, which gives performance.now() its fine resolution).
export async function startServer(root, { port = 0, host = '127.0.0.1', headers: extra = {} } = {}) {
  root = path.resolve(root);
  const gzipped = new Map();  // file -> { mtimeMs, body }

  async function handle(req, res) {
    if (req.method !== 'GET' && req.method !== 'HEAD') {
      res.writeHead(405, { Allow: 'GET, HEAD' }).end();
      return;
    }
    let rel;
    try {
      rel = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    } catch {
      res.writeHead(400).end('bad path');
      return;
    }
    let file = path.join(root, path.normalize(rel));
    if (file !== root && !file.startsWith(root + path.sep)) {
      res.writeHead(403).end('outside the served folder');
      return;
    }
    let stat;
    try {
      stat = await fs.stat(file);
      if (stat.isDirectory()) {
        file = path.join(file, 'index.html');
        stat = await fs.stat(file);
      }
    } catch {
      res.writeHead(404, { 'Content-Type': 'text/plain' }).end('not found');
      return;
    }
    const ext = path.extname(file).toLowerCase();
    const etag = `"${stat.size.toString(16)}-${Math.floor(stat.mtimeMs).toString(16)}"`;
    const headers = {
      'Content-Type': types[ext] || 'application/octet-stream',
      'Cache-Control': 'no-cache',
      'Last-Modified': stat.mtime.toUTCString(),
      ETag: etag,
      Vary: 'Accept-Encoding',
      ...extra,
    };
    // A copy the browser holds is revalidated, not sent again, as any web
    // server does (Cache-Control: no-cache asks the browser to ask).
    const since = Date.parse(req.headers['if-modified-since'] || '');
    const match = req.headers['if-none-match'];
    if (match !== undefined ? match.split(/\s*,\s*/).includes(etag) : since >= Math.floor(stat.mtimeMs / 1000) * 1000) {
      send(res, rel, 304, headers);
      return;
    }
    const accepts = req.headers['accept-encoding'] || '';
    const br = compressible.has(ext) && /\bbr\b/.test(accepts) ? await fs.stat(`${file}.br`).catch(() => null) : null;
    let body;
    if (br && br.mtimeMs >= stat.mtimeMs) {
      body = await fs.readFile(`${file}.br`);
      headers['Content-Encoding'] = 'br';
    } else if (compressible.has(ext) && /\bgzip\b/.test(accepts)) {
      body = await fs.readFile(file);
      let cached = gzipped.get(file);
      if (!cached || cached.mtimeMs !== stat.mtimeMs) {
        cached = { mtimeMs: stat.mtimeMs, body: gzipSync(body, { level: 9 }) };
        gzipped.set(file, cached);
      }
      body = cached.body;
      headers['Content-Encoding'] = 'gzip';
    } else {
      body = await fs.readFile(file);
    }
    headers['Content-Length'] = body.length;
    send(res, rel, 200, headers, req.method === 'HEAD' ? undefined : body);
  }

  // What went over the wire, per response: status line, headers and body as
  // served (compressed where it was).
  const sent = [];
  function send(res, rel, status, headers, body) {
    res.writeHead(status, headers);
    const head = Object.entries(headers).reduce((n, [k, v]) => n + k.length + String(v).length + 4, 17);
    sent.push({ path: rel, status, bytes: head + (body ? body.length : 0) });
    res.end(body);
  }

  const server = createServer((req, res) => {
    handle(req, res).catch((e) => {
      if (!res.headersSent) res.writeHead(500);
      res.end(String(e));
    });
  });
  await new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, host, resolve);
  });
  const addr = server.address();
  const shown = addr.family === 'IPv6' ? `[${addr.address}]` : addr.address;
  return {
    url: `http://${shown}:${addr.port}/`,
    // Every response so far ({path, status, bytes}); reset() starts afresh.
    sent,
    reset: () => { sent.length = 0; },
    close: () => new Promise((resolve) => { server.closeAllConnections?.(); server.close(resolve); }),
  };
}

function usage(fault) {
  console.error(`server.mjs: ${fault}\nusage: node web/server.mjs ROOT [--port N] [--host ADDRESS]`);
  process.exit(2);
}

// The URLs another device can open for a server on every address: this
// machine's own addresses other than loopback (IPv4 first, as a phone is
// typed one).
export function networkUrls(port) {
  const out = [];
  for (const list of Object.values(networkInterfaces())) {
    for (const a of list || []) {
      if (a.internal || (a.family === 'IPv6' && a.address.startsWith('fe80:'))) continue;
      out.push({ v4: a.family === 'IPv4', url: `http://${a.family === 'IPv6' ? `[${a.address}]` : a.address}:${port}/` });
    }
  }
  return out.sort((a, b) => b.v4 - a.v4).map((a) => a.url);
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const args = process.argv.slice(2);
  let root, port = 8080, host = '127.0.0.1', check = false;
  for (let i = 0; i < args.length; ++i) {
    const a = args[i];
    if (a === '--check') {
      check = true;
    } else if (a === '--port' || a === '--host') {
      const v = args[++i];
      if (v === undefined) usage(`${a} needs a value`);
      if (a === '--port') {
        if (!/^\d+$/.test(v) || Number(v) > 65535) usage(`bad port '${v}'`);
        port = Number(v);
      } else {
        host = v;
      }
    } else if (a.startsWith('-')) {
      usage(`unknown option '${a}'`);
    } else if (root === undefined) {
      root = a;
    } else {
      usage(`one folder only, not also '${a}'`);
    }
  }
  if (root === undefined && !check) usage('no folder to serve');
  if (root !== undefined) {
    const stat = await fs.stat(root).catch(() => null);
    if (!stat) usage(`no folder '${root}'`);
    if (!stat.isDirectory()) usage(`'${root}' is not a folder`);
  }
  let s;
  try {
    s = await startServer(root ?? '.', { port, host });
  } catch (e) {
    const why = { EADDRINUSE: 'is in use (another server?): stop it or choose another with --port',
      EACCES: 'is not allowed to this user: choose one above 1023 with --port',
      EADDRNOTAVAIL: 'is on an address this machine does not have: check --host' }[e.code];
    if (!why) throw e;
    console.error(`server.mjs: port ${port} on ${host} ${why}`);
    process.exit(2);
  }
  // --check: only whether the port can be had.
  if (check) {
    await s.close();
    process.exit(0);
  }
  console.log(`serving ${path.resolve(root)} on ${s.url}`);
  const served = new URL(s.url).port;
  if (['0.0.0.0', '::', ''].includes(host)) {
    console.log(`this machine: http://127.0.0.1:${served}/`);
    const urls = networkUrls(served);
    for (const u of urls) console.log(`on the same network: ${u}`);
    if (!urls.length) console.log('this machine has no address on a network: only it can open the game');
  }
  if (!['127.0.0.1', 'localhost', '::1'].includes(host)) {
    console.log('over plain http another device plays the game but cannot install it or play offline: ' +
      'browsers allow those on https only (the README\'s "On a phone")');
  }
}
