// The browser floor: the least an SDL2 WebAssembly page does to show the
// game's title backdrop full screen. It sizes its canvas from the page, picks
// the backdrop of the density it needs, letterboxes it into the 800 x 1200
// content area and draws only when something changed (the image arrived, the
// page was resized or rotated). The browser benchmarks hold the game against
// it; the page tests check its canvas on phones, tablets and a desktop.
//
// What it shows the tests, on window.rawPage: frames (frames drawn so far),
// firstFrameMs (performance.now() when the first backdrop was presented),
// drawW / drawH (the canvas pixels last drawn) and density ("" or "@2x").

#include <SDL.h>
#include <SDL_image.h>
#include <emscripten.h>

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

constexpr double kContentW = 800, kContentH = 1200;

struct Page {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* backdrop = nullptr;
    std::string shown;    // density of the backdrop held, "" or "@2x"
    bool busy = false;    // a backdrop is being fetched
    bool failed = false;  // a fetch failed: no retry on every frame
    bool dirty = true;
    int frames = 0;
};

Page page;

double scaleFor(int w, int h) { return std::min(w / kContentW, h / kContentH); }

// The game's rule for art: the doubled images once the content area is drawn
// at 1.3 times its size or more.
std::string densityFor(double scale) { return scale >= 1.3 ? "@2x" : ""; }

void onBackdrop(void* arg, void* data, int size) {
    auto* density = static_cast<std::string*>(arg);
    SDL_Texture* t = IMG_LoadTexture_RW(page.renderer, SDL_RWFromConstMem(data, size), 1);
    if (!t) {
        std::fprintf(stderr, "raw page: cannot decode the backdrop: %s\n", IMG_GetError());
        page.failed = true;
    } else {
        if (page.backdrop) SDL_DestroyTexture(page.backdrop);
        page.backdrop = t;
        SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
        page.shown = *density;
        page.dirty = true;
    }
    page.busy = false;
    delete density;
}

void onBackdropError(void* arg) {
    auto* density = static_cast<std::string*>(arg);
    std::fprintf(stderr, "raw page: cannot fetch startPage%s.png\n", density->c_str());
    page.busy = false;
    page.failed = true;
    delete density;
}

void fetchBackdrop(const std::string& density) {
    page.busy = true;
    const std::string url = "startPage" + density + ".png";
    emscripten_async_wget_data(url.c_str(), new std::string(density), onBackdrop, onBackdropError);
}

// clang-format off
EM_JS(void, publishFrame, (int frames, int w, int h, const char* density), {
    const p = window.rawPage = window.rawPage || {};
    if (!p.frames) p.firstFrameMs = performance.now();
    p.frames = frames; p.drawW = w; p.drawH = h; p.density = UTF8ToString(density);
});
// clang-format on

void draw(int w, int h) {
    SDL_SetRenderDrawColor(page.renderer, 0, 0, 0, 255);
    SDL_RenderClear(page.renderer);
    const double s = scaleFor(w, h);
    const SDL_FRect dst{static_cast<float>((w - kContentW * s) / 2), static_cast<float>((h - kContentH * s) / 2),
                        static_cast<float>(kContentW * s), static_cast<float>(kContentH * s)};
    SDL_RenderCopyF(page.renderer, page.backdrop, nullptr, &dst);
    SDL_RenderPresent(page.renderer);
    ++page.frames;
    publishFrame(page.frames, w, h, page.shown.c_str());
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
    const std::string want = densityFor(scaleFor(w, h));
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
    IMG_Init(IMG_INIT_PNG);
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
