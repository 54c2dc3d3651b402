// A Web Worker that decodes the game's pictures (web/decoder.cpp) so the
// game's own thread does not: {id, bytes} in, {id, w, h, pitch, format,
// pixels} out (pixels transferred, not copied), or {id, failed}.
"use strict";

importScripts("kavessa-decoder.js");

const ready = KavessaDecoder({ print: () => {}, printErr: () => {} });

self.onmessage = async (event) => {
  const { id, bytes } = event.data;
  const m = await ready;
  let ptr = 0;
  try {
    ptr = m._malloc(bytes.length);
    m.HEAPU8.set(bytes, ptr);
    if (!m._decode(ptr, bytes.length)) throw new Error("not decoded");
    const h = m._decoded_height(), pitch = m._decoded_pitch();
    const at = m._decoded_pixels();
    const pixels = m.HEAPU8.slice(at, at + pitch * h);
    const out = { id, w: m._decoded_width(), h, pitch, format: m._decoded_format() >>> 0, pixels };
    m._decoded_free();
    self.postMessage(out, [pixels.buffer]);
  } catch (e) {
    self.postMessage({ id, failed: String(e) });
  } finally {
    if (ptr) m._free(ptr);
  }
};
