// The page's art, recompressed for the network: every PNG through optipng
// (its pixels, colour type and bit depth kept: -nx), every JPEG through
// jpegtran (the same DCT coefficients, Huffman tables optimised). Each
// result is checked to decode to the very same pixels as its source (PNGs
// by this script's own decoder, JPEGs by djpeg). The one exception: an
// opaque full-screen PNG (RGB, no transparency, at least 800 x 1200) goes
// as a JPEG without chroma subsampling, of quality 85 (90 where 85 misses
// the bounds below), under its own name
// (SDL_image tells the formats by their bytes), a third of the bytes or
// less; it is taken only if it decodes within PSNR 45 dB and a largest
// difference of 64 of the PNG, and each such file is named on a line. A
// result that fails its check, or a tool that fails, leaves the source
// file as it is. Results are kept in a cache folder by the source's hash,
// so only new art costs time.
//
//   node web/art.mjs SOURCE_DIR OUT_DIR CACHE_DIR
//
// Writes OUT_DIR/NAME for every .png and .jpg directly in SOURCE_DIR, and a
// line of totals.

import { createHash } from 'node:crypto';
import { execFile } from 'node:child_process';
import { promises as fs } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { promisify } from 'node:util';
import { inflateSync } from 'node:zlib';

const run = promisify(execFile);
const [src, out, cache] = process.argv.slice(2);
if (!src || !out || !cache) {
  console.error('usage: node web/art.mjs SOURCE_DIR OUT_DIR CACHE_DIR');
  process.exit(2);
}
// Bumped when the tools or their options change, so old results are not taken.
const recipe = 'optipng -o2 -nx; jpegtran -optimize -copy none; cjpeg -quality 85|90 -sample 1x1 -optimize; 4';
// The opaque full-screen pictures' JPEG, and how close it must stay.
const JPEG_QUALITIES = [85, 90], MIN_PSNR = 45, MAX_DIFF = 64;

// A PNG's image as unfiltered scanlines, with what says how to read them.
function pngPixels(buf) {
  if (buf.readUInt32BE(0) !== 0x89504e47) throw new Error('not a PNG');
  let at = 8, head = null;
  const idat = [], other = [];
  while (at < buf.length) {
    const len = buf.readUInt32BE(at), type = buf.toString('latin1', at + 4, at + 8);
    const data = buf.subarray(at + 8, at + 8 + len);
    if (type === 'IHDR') head = data;
    else if (type === 'IDAT') idat.push(data);
    else if (type === 'PLTE' || type === 'tRNS') other.push(type + data.toString('hex'));
    at += 12 + len;
  }
  const w = head.readUInt32BE(0), h = head.readUInt32BE(4), depth = head[8], color = head[9], interlace = head[12];
  if (interlace !== 0) throw new Error('interlaced');
  const channels = { 0: 1, 2: 3, 3: 1, 4: 2, 6: 4 }[color];
  const bpp = Math.max(1, (channels * depth) / 8), stride = Math.ceil((w * channels * depth) / 8);
  const raw = inflateSync(Buffer.concat(idat));
  const px = Buffer.alloc(stride * h);
  for (let y = 0; y < h; ++y) {
    const f = raw[y * (stride + 1)], line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    const o = y * stride;
    for (let x = 0; x < stride; ++x) {
      const a = x >= bpp ? px[o + x - bpp] : 0, b = y > 0 ? px[o - stride + x] : 0;
      const c = x >= bpp && y > 0 ? px[o - stride + x - bpp] : 0;
      let v = line[x];
      if (f === 1) v += a;
      else if (f === 2) v += b;
      else if (f === 3) v += (a + b) >> 1;
      else if (f === 4) {
        const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
        v += pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      } else if (f !== 0) throw new Error(`filter ${f}`);
      px[o + x] = v & 255;
    }
  }
  return { form: `${w}x${h} ${depth} ${color} ${other.join(' ')}`, px, w, h, depth, color, other };
}

// Whether a PNG is an opaque full-screen picture, which goes as a JPEG.
const opaqueFullScreen = (p) => p.color === 2 && p.depth === 8 && p.other.length === 0 && p.w >= 800 && p.h >= 1200;

// The JPEG of an opaque PNG and how far its pixels are from the PNG's.
async function toJpeg(p, made, quality) {
  const ppm = `${made}.ppm`;
  try {
    await fs.writeFile(ppm, Buffer.concat([Buffer.from(`P6\n${p.w} ${p.h}\n255\n`), p.px]));
    await run('cjpeg', ['-quality', String(quality), '-sample', '1x1', '-optimize', '-outfile', made, ppm]);
  } finally {
    await fs.rm(ppm, { force: true });
  }
  const out = (await run('djpeg', ['-ppm', made], { encoding: 'buffer', maxBuffer: 1 << 30 })).stdout;
  const px = out.subarray(out.length - p.px.length);
  let squares = 0, most = 0;
  for (let i = 0; i < px.length; ++i) {
    const d = px[i] - p.px[i];
    squares += d * d;
    if (d > most || -d > most) most = Math.abs(d);
  }
  const psnr = squares ? 10 * Math.log10((255 * 255 * px.length) / squares) : Infinity;
  return { psnr, most };
}

async function samePixels(a, b, ext) {
  if (ext === '.png') {
    const [pa, pb] = [pngPixels(await fs.readFile(a)), pngPixels(await fs.readFile(b))];
    return pa.form === pb.form && pa.px.equals(pb.px);
  }
  const decode = async (f) => (await run('djpeg', ['-ppm', f], { encoding: 'buffer', maxBuffer: 1 << 30 })).stdout;
  return (await decode(a)).equals(await decode(b));
}

async function recompress(file, made) {
  const ext = path.extname(file).toLowerCase();
  if (ext === '.png') {
    const p = pngPixels(await fs.readFile(file));
    if (opaqueFullScreen(p)) {
      for (const q of JPEG_QUALITIES) {
        const { psnr, most } = await toJpeg(p, made, q);
        if (psnr >= MIN_PSNR && most <= MAX_DIFF) return `JPEG ${q}, PSNR ${psnr.toFixed(1)} dB, largest difference ${most}`;
        await fs.rm(made, { force: true });
      }
    }
  }
  if (ext === '.png') await run('optipng', ['-quiet', '-o2', '-nx', '-force', '-out', made, file]);
  else await run('jpegtran', ['-optimize', '-copy', 'none', '-outfile', made, file]);
  return samePixels(file, made, ext);
}

await fs.mkdir(out, { recursive: true });
await fs.mkdir(cache, { recursive: true });
const names = (await fs.readdir(src)).filter((n) => /\.(png|jpe?g)$/i.test(n)).sort();
let before = 0, after = 0;
const kept = [], lossy = [];
const queue = [...names];
async function worker() {
  for (let name; (name = queue.shift()) !== undefined;) {
    const file = path.join(src, name), bytes = await fs.readFile(file);
    const key = createHash('sha256').update(recipe).update(bytes).digest('hex').slice(0, 32);
    const cached = path.join(cache, key + path.extname(name).toLowerCase());
    let result = file;
    try {
      await fs.access(cached);
      result = cached;
    } catch {
      const made = `${cached}.${process.pid}.tmp`;
      try {
        const done = await recompress(file, made);
        if (done) {
          const smaller = (await fs.stat(made)).size < bytes.length;
          // What a lossy result is, kept beside it for later runs to say.
          if (typeof done === 'string') await fs.writeFile(`${cached}.txt`, done);
          await fs.rename(made, cached);
          if (smaller) result = cached;
        } else {
          kept.push(`${name} (its pixels changed)`);
        }
      } catch (e) {
        kept.push(`${name} (${e.message.split('\n')[0]})`);
      } finally {
        await fs.rm(made, { force: true });
      }
    }
    // The cached result is the smaller of the two, or the source again.
    if (result === cached && (await fs.stat(cached)).size >= bytes.length) result = file;
    await fs.copyFile(result, path.join(out, name));
    if (result === cached) {
      const note = await fs.readFile(`${cached}.txt`, 'utf8').catch(() => '');
      if (note) lossy.push(`${name} (${note})`);
    }
    const size = (await fs.stat(result)).size;
    before += bytes.length;
    after += size;
  }
}
await Promise.all(Array.from({ length: Math.max(1, os.availableParallelism?.() ?? os.cpus().length) }, worker));
console.log(`art.mjs: ${names.length} images, ${(before / 1e3).toFixed(0)} kB recompressed to ${(after / 1e3).toFixed(0)} kB`);
for (const k of kept) console.log(`art.mjs: kept as it was: ${k}`);
for (const l of lossy.sort()) console.log(`art.mjs: not the desktop's pixels: ${l}`);
