#include "engine/sdl/SdlWindow.hpp"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>

namespace engine {

namespace {
// Without --headless the game is there to be seen: SDL's offscreen and
// dummy drivers, where it falls back to when no display answers, would run
// it with no window and no word, for ever.
bool refuseInvisible(bool headless, std::string& error) {
    const char* d = SDL_GetCurrentVideoDriver();
    const std::string driver = d ? d : "";
    if (headless || (driver != "offscreen" && driver != "dummy")) return false;
    error = "no display to open a window on (SDL found only its \"" + driver +
            "\" video driver: is DISPLAY or WAYLAND_DISPLAY set?); use --headless to run without a window";
    return true;
}
}  // namespace

SdlWindow::~SdlWindow() {
    renderer_.reset();
    window_.reset();
    if (!started_) return;
    IMG_Quit();
    SDL_Quit();
}

bool SdlWindow::open(const WindowOptions& opts, std::string& error) {
    // One touch is one touch: no mouse events made from fingers, and no
    // finger events made from the mouse.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    if (opts.headless) {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
        // The offscreen window is never shown: a plain surface behind it,
        // not an OpenGL texture, which costs a GL start-up and an upload
        // every frame for nothing.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    }
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER) != 0) {
        error = std::string("cannot start SDL video: ") + SDL_GetError();
        return false;
    }
    started_ = true;
    if (refuseInvisible(opts.headless, error)) return false;
    IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG);

    int w, h;
    if (opts.screen) {
        w = opts.screen->first;
        h = opts.screen->second;
    } else {
        // Upright 2:3, as tall as fits in about 85 % of the usable height.
        SDL_Rect usable{0, 0, 640, 960};
        SDL_GetDisplayUsableBounds(0, &usable);
        h = std::min(960, static_cast<int>(usable.h * 0.85));
        w = h * 2 / 3;
    }
    const Uint32 flags = SDL_WINDOW_ALLOW_HIGHDPI | (opts.headless ? SDL_WINDOW_HIDDEN : SDL_WINDOW_RESIZABLE);
    window_.reset(SDL_CreateWindow(opts.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, flags));
    if (!window_) {
        error = std::string("cannot open a window: ") + SDL_GetError();
        return false;
    }
    if (!opts.headless) renderer_.reset(SDL_CreateRenderer(window_.get(), -1, SDL_RENDERER_ACCELERATED));
    if (!renderer_) renderer_.reset(SDL_CreateRenderer(window_.get(), -1, SDL_RENDERER_SOFTWARE));
    if (!renderer_) {
        error = std::string("cannot create a renderer: ") + SDL_GetError();
        return false;
    }
    // On a dense display the drawable is larger than the window: size the
    // window so that the drawable is what was asked for.
    if (opts.screen) {
        int dw, dh;
        SDL_GetRendererOutputSize(renderer_.get(), &dw, &dh);
        if (dw != w && dw > 0) SDL_SetWindowSize(window_.get(), w * w / dw, h * h / dh);
    }
    SDL_SetRenderDrawBlendMode(renderer_.get(), SDL_BLENDMODE_BLEND);
    SDL_RendererInfo info{};
    pixelFormat_ = SDL_PIXELFORMAT_ARGB8888;
    if (SDL_GetRendererInfo(renderer_.get(), &info) == 0 && std::string(info.name) == "software") {
        software_ = true;
        if (SDL_Surface* s = SDL_GetWindowSurface(window_.get())) pixelFormat_ = s->format->format;
    }
    return true;
}

bool SdlWindow::remakeRenderer(std::string& error) {
    renderer_.reset();
    renderer_.reset(SDL_CreateRenderer(window_.get(), -1, software_ ? SDL_RENDERER_SOFTWARE : SDL_RENDERER_ACCELERATED));
    if (!renderer_) {
        error = std::string("cannot create a renderer: ") + SDL_GetError();
        return false;
    }
    SDL_SetRenderDrawBlendMode(renderer_.get(), SDL_BLENDMODE_BLEND);
    return true;
}

int SdlWindow::pixelWidth() const {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_.get(), &w, &h);
    return w;
}

int SdlWindow::pixelHeight() const {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_.get(), &w, &h);
    return h;
}

void SdlWindow::toPixels(int wx, int wy, double& px, double& py) const {
    int ww, wh;
    SDL_GetWindowSize(window_.get(), &ww, &wh);
    px = wx * static_cast<double>(pixelWidth()) / std::max(ww, 1);
    py = wy * static_cast<double>(pixelHeight()) / std::max(wh, 1);
}

std::string SdlWindow::platformName() { return SDL_GetPlatform(); }

std::string SdlWindow::basePath() {
    char* p = SDL_GetBasePath();
    std::string out = p ? p : "./";
    SDL_free(p);
    return out;
}

std::string SdlWindow::prefPath(const std::string& org, const std::string& app) {
    char* p = SDL_GetPrefPath(org.c_str(), app.c_str());
    std::string out = p ? p : "./";
    SDL_free(p);
    if (!out.empty() && out.back() == '/') out.pop_back();
    return out;
}

}  // namespace engine
