// The browser floor: the least an SDL2 WebAssembly page does to show the
// game's title backdrop full screen. It sizes its canvas from the page, takes
// the content area as the game does (800 x 1200, one side lengthened to the
// screen's shape), fetches the very file the game's title shows as its
// backdrop on that screen (assets/startPage.png in the shape and density the
// game picks: on a 9:19.5 phone startPage-9x19.5@2x.png, which the page's
// art sends as a JPEG), decodes it with SDL_image, letterboxes it into the
// content area and draws only when something changed (the image arrived, the
// page was resized or rotated). The browser benchmarks hold the game against
// it; the page tests check its canvas on phones, tablets and a desktop.
//
// What it shows the tests, on window.rawPage: frames (frames drawn so far),
// firstFrameMs (performance.now() when the first backdrop was presented),
// drawW / drawH (the canvas pixels last drawn), density ("" or "@2x") and
// file (the backdrop's file).

#include <SDL.h>
#include <SDL_image.h>
#include <emscripten.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "engine/display/ImageFiles.hpp"

namespace {

constexpr double kBaseW = 800, kBaseH = 1200;

struct Page {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* backdrop = nullptr;
    std::string shown;    // file of the backdrop held
    std::string density;  // its density, "" or "@2x"
    bool busy = false;    // a backdrop is being fetched
    bool failed = false;  // a fetch failed: no retry on every frame
    bool dirty = true;
    int frames = 0;
};

Page page;

// The game's content area: upright, 800 x 1200 with one side lengthened to
// the screen's shape.
struct Area {
    double w, h;
};
Area areaFor(int w, int h) {
    const double small = std::min(w, h), large = std::max(w, h), aspect = large / small;
    return {aspect > 1.5 ? kBaseW : std::ceil(kBaseH / aspect), aspect < 1.5 ? kBaseH : std::ceil(kBaseW * aspect)};
}
double scaleFor(int w, int h) {
    const Area a = areaFor(w, h);
    return std::min(w / a.w, h / a.h);
}

// The game's rule for art: the doubled images once the content area is drawn
// at 1.3 times its size or more; of the shaped pictures the shape nearest the
// content area (the game's own rule, engine/display/ImageFiles).
std::string densityFor(double scale) { return scale >= 1.3 ? "@2x" : ""; }
std::string backdropFor(int w, int h) {
    const Area a = areaFor(w, h);
    const auto shape = engine::nearestShape(a.w, a.h);
    return engine::imageFileName("startPage.png", shape ? engine::kImageShapes[*shape].tag : "",
                                 densityFor(scaleFor(w, h)));
}

void onBackdrop(void* arg, void* data, int size) {
    auto* file = static_cast<std::string*>(arg);
    SDL_Texture* t = IMG_LoadTexture_RW(page.renderer, SDL_RWFromConstMem(data, size), 1);
    if (!t) {
        std::fprintf(stderr, "raw page: cannot decode the backdrop: %s\n", IMG_GetError());
        page.failed = true;
    } else {
        if (page.backdrop) SDL_DestroyTexture(page.backdrop);
        page.backdrop = t;
        SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
        page.shown = *file;
        page.density = file->find("@2x") != std::string::npos ? "@2x" : "";
        page.dirty = true;
    }
    page.busy = false;
    delete file;
}

void onBackdropError(void* arg) {
    auto* file = static_cast<std::string*>(arg);
    std::fprintf(stderr, "raw page: cannot fetch assets/%s\n", file->c_str());
    page.busy = false;
    page.failed = true;
    delete file;
}

void fetchBackdrop(const std::string& file) {
    page.busy = true;
    const std::string url = "assets/" + file;
    emscripten_async_wget_data(url.c_str(), new std::string(file), onBackdrop, onBackdropError);
}

// clang-format off
EM_JS(void, publishFrame, (int frames, int w, int h, const char* density, const char* file), {
    const p = window.rawPage = window.rawPage || {};
    if (!p.frames) p.firstFrameMs = performance.now();
    p.frames = frames; p.drawW = w; p.drawH = h; p.density = UTF8ToString(density); p.file = UTF8ToString(file);
});
// clang-format on

void draw(int w, int h) {
    SDL_SetRenderDrawColor(page.renderer, 0, 0, 0, 255);
    SDL_RenderClear(page.renderer);
    const double s = scaleFor(w, h);
    const Area a = areaFor(w, h);
    const SDL_FRect dst{static_cast<float>((w - a.w * s) / 2), static_cast<float>((h - a.h * s) / 2),
                        static_cast<float>(a.w * s), static_cast<float>(a.h * s)};
    SDL_RenderCopyF(page.renderer, page.backdrop, nullptr, &dst);
    SDL_RenderPresent(page.renderer);
    ++page.frames;
    publishFrame(page.frames, w, h, page.density.c_str(), page.shown.c_str());
}

void frame() {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        if (e.type == SDL_WINDOWEVENT &&
            (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_EXPOSED))
            page.dirty = true;
    }
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(page.renderer, &w, &h);
    const std::string want = backdropFor(w, h);
    if ((!page.backdrop || want != page.shown) && !page.busy && !page.failed) fetchBackdrop(want);
    // Nothing changed: draw nothing, so a still page costs next to nothing.
    if (!page.dirty || !page.backdrop) return;
    page.dirty = false;
    draw(w, h);
}

}  // namespace

int main() {
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        std::fprintf(stderr, "raw page: %s\n", SDL_GetError());
        return 1;
    }
    IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG);
    // Resizable: the page's CSS sizes the canvas, SDL follows it (in device
    // pixels, as high-DPI asks).
    page.window = SDL_CreateWindow("Kavessa Trivia", 0, 0, 400, 600, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!page.window) {
        std::fprintf(stderr, "raw page: %s\n", SDL_GetError());
        return 1;
    }
    page.renderer = SDL_CreateRenderer(page.window, -1, SDL_RENDERER_ACCELERATED);
    if (!page.renderer) page.renderer = SDL_CreateRenderer(page.window, -1, SDL_RENDERER_SOFTWARE);
    if (!page.renderer) {
        std::fprintf(stderr, "raw page: %s\n", SDL_GetError());
        return 1;
    }
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(page.renderer, &info);
    std::printf("raw page: renderer %s\n", info.name);
    // One call a display frame, as the game's loop will run in the browser.
    emscripten_set_main_loop(frame, 0, 0);
    return 0;
}
