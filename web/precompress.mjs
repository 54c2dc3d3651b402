// Writes NAME.br beside every file of the page that compresses (code, the
// wasm, data, fonts), at brotli's best quality: what a static host that
// serves precompressed files sends a browser that accepts brotli, every
// browser today (web/server.mjs serves them so, and scripts/web.sh
// through it). Too slow to make on each request (11 s for the game's wasm),
// so made here, only for files newer than their .br; a .br whose file is
// gone is removed.
//
//   node web/precompress.mjs SITE

import { promises as fs } from 'node:fs';
import path from 'node:path';
import { promisify } from 'node:util';
import { brotliCompress, constants } from 'node:zlib';

const compress = promisify(brotliCompress);
const site = process.argv[2];
if (!site || process.argv.length > 3) {
  console.error('usage: node web/precompress.mjs SITE');
  process.exit(2);
}
// The kinds web/server.mjs compresses.
const COMPRESSIBLE = /\.(html|js|mjs|wasm|data|json|webmanifest|css|svg|wav|ttf|otf)$/i;

async function files(dir) {
  const out = [];
  for (const e of await fs.readdir(dir, { withFileTypes: true })) {
    const p = path.join(dir, e.name);
    if (e.isDirectory()) out.push(...(await files(p)));
    else out.push(p);
  }
  return out;
}

const all = await files(site);
const have = new Set(all);
let made = 0, before = 0, after = 0;
await Promise.all(all.map(async (f) => {
  if (f.endsWith('.br')) {
    if (!have.has(f.slice(0, -3))) await fs.rm(f, { force: true });
    return;
  }
  if (!COMPRESSIBLE.test(f)) return;
  const [src, br] = [await fs.stat(f), await fs.stat(`${f}.br`).catch(() => null)];
  if (!br || br.mtimeMs < src.mtimeMs) {
    const bytes = await fs.readFile(f);
    const out = await compress(bytes, {
      params: { [constants.BROTLI_PARAM_QUALITY]: 11, [constants.BROTLI_PARAM_SIZE_HINT]: bytes.length },
    });
    const tmp = `${f}.br.${process.pid}.tmp`;
    await fs.writeFile(tmp, out);
    await fs.rename(tmp, `${f}.br`);
    ++made;
  }
  const size = (await fs.stat(`${f}.br`)).size;
  before += src.size;
  after += size;
}));
console.log(`precompress.mjs: ${(before / 1e3).toFixed(0)} kB of code, data and fonts, ${(after / 1e3).toFixed(0)} kB as brotli (${made} made now)`);
