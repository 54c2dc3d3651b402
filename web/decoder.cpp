// The page's image decoder, run in Web Workers (web/decoder-worker.js): the
// same SDL_image the game links, so a picture decoded here is the surface
// the game would have decoded itself, byte for byte, but made beside the
// game's thread instead of on it, where a large one costs a frame or more.

#include <SDL.h>
#include <SDL_image.h>
#include <emscripten.h>

#include <cstdio>
#include <cstring>

namespace {
SDL_Surface* last = nullptr;
}

extern "C" {

// SDL_image asks the browser for a picture it preloaded when it reads one
// from a file. The decoder is handed bytes, never a file, so the answer is
// always none; emscripten's own answer would bring its file system and
// browser runtime into the worker (60 kB of its script) for that.
char* emscripten_get_preloaded_image_data_from_FILE(FILE*, int*, int*) { return nullptr; }

// Decodes len bytes at data; 0 when they are no image SDL_image reads, or
// one it would give as a palette (the game decodes those itself). The
// surface stays until the next call: decoded_* describe it.
EMSCRIPTEN_KEEPALIVE int decode(const void* data, int len) {
    if (last) SDL_FreeSurface(last);
    last = IMG_Load_RW(SDL_RWFromConstMem(data, len), 1);
    if (last && last->format->palette) {
        SDL_FreeSurface(last);
        last = nullptr;
    }
    return last ? 1 : 0;
}
EMSCRIPTEN_KEEPALIVE int decoded_width() { return last ? last->w : 0; }
EMSCRIPTEN_KEEPALIVE int decoded_height() { return last ? last->h : 0; }
EMSCRIPTEN_KEEPALIVE int decoded_pitch() { return last ? last->pitch : 0; }
EMSCRIPTEN_KEEPALIVE unsigned decoded_format() { return last ? last->format->format : 0; }
EMSCRIPTEN_KEEPALIVE const void* decoded_pixels() { return last ? last->pixels : nullptr; }
EMSCRIPTEN_KEEPALIVE void decoded_free() {
    if (last) SDL_FreeSurface(last);
    last = nullptr;
}
}

int main() { return 0; }
