// A Web Worker that decodes the game's pictures (web/decoder.cpp) so the
// game's own thread does not: {id, bytes} in, {id, w, h, pitch, format,
// pixels} out (pixels transferred, not copied), or {id, failed}. Given
// {id, url} instead, it fetches the bytes itself and first sends them back
// as {id, fetched} (null when the fetch failed, and nothing more).
"use strict";

// Up: the page starts the game once every worker has said so.
self.postMessage({ up: true });
importScripts("kavessa-decoder.js");

// SDL's pixel formats: three bytes R, G, B; and XRGB packed in 32 bits,
// what the game's WebGL renderer makes textures of opaque pictures in.
const RGB24 = 0x17101803, RGB888 = 0x16161804;

const ready = KavessaDecoder({ print: () => {}, printErr: () => {} });

const handle = async (event) => {
  const { id, url } = event.data;
  let { bytes } = event.data;
  if (url) {
    // Fetched here, so the page's busy thread neither waits for the bytes
    // nor hands them over; a copy goes back for the game's files.
    try {
      const res = await fetch(url);
      if (!res.ok) throw new Error(res.status);
      bytes = new Uint8Array(await res.arrayBuffer());
    } catch (e) {
      self.postMessage({ id, fetched: null });
      return;
    }
    const copy = bytes.slice();
    self.postMessage({ id, fetched: copy }, [copy.buffer]);
  }
  const m = await ready;
  let ptr = 0;
  try {
    ptr = m._malloc(bytes.length);
    m.HEAPU8.set(bytes, ptr);
    if (!m._decode(ptr, bytes.length)) throw new Error("not decoded");
    const w = m._decoded_width(), h = m._decoded_height(), pitch = m._decoded_pitch();
    const at = m._decoded_pixels();
    let out;
    if (m._decoded_format() >>> 0 === RGB24) {
      // Three bytes a pixel (a JPEG, an opaque PNG) the game would widen to
      // four on its own thread before uploading, a full-screen picture's
      // worth of milliseconds: widened here instead, as SDL does (padding 0).
      // One 32-bit store a pixel: XRGB, little-endian as WebAssembly is.
      const to = w * 4;
      const pixels = new Uint8Array(to * h);
      const px = new Uint32Array(pixels.buffer);
      const src = m.HEAPU8;
      for (let y = 0, o = 0; y < h; ++y) {
        for (let i = at + y * pitch, end = i + w * 3; i < end; i += 3) px[o++] = (src[i] << 16) | (src[i + 1] << 8) | src[i + 2];
      }
      out = { id, w, h, pitch: to, format: RGB888, pixels };
    } else {
      const pixels = m.HEAPU8.slice(at, at + pitch * h);
      out = { id, w, h, pitch, format: m._decoded_format() >>> 0, pixels };
    }
    const pixels = out.pixels;
    m._decoded_free();
    self.postMessage(out, [pixels.buffer]);
  } catch (e) {
    self.postMessage({ id, failed: String(e) });
  } finally {
    if (ptr) m._free(ptr);
  }
};

// The page's requests come on the port it sends first (web/page.js).
self.onmessage = (event) => {
  if (event.data.port) event.data.port.onmessage = handle;
  else handle(event);
};
