#include "engine/sdl/SdlImpl.hpp"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <unordered_map>
#include <vector>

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

// Writes the surface as a PNG at path, whole or not at all: into a name
// beside it, every step checked, then renamed over. What is there and is
// not a regular file (a pipe, /dev/full) is written straight, checked.
bool writePng(SDL_Surface* s, const std::string& path, std::string& error) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const auto st = fs::status(path, ec);
    const bool straight = fs::exists(st) && !fs::is_regular_file(st);
    const std::string into = straight ? path : path + ".part";
    SDL_RWops* rw = SDL_RWFromFile(into.c_str(), "wb");
    if (!rw) {
        error = SDL_GetError();
        return false;
    }
    bool ok = IMG_SavePNG_RW(s, rw, 0) == 0;
    if (!ok) error = SDL_GetError();
    // Closing writes what is still buffered: a full disk often shows here.
    if (SDL_RWclose(rw) != 0 && ok) {
        ok = false;
        error = SDL_GetError();
    }
    if (ok && !straight) {
        fs::rename(into, path, ec);
        if (ec) {
            ok = false;
            error = ec.message();
        }
    }
    if (!ok && !straight) fs::remove(into, ec);
    return ok;
}

}  // namespace

SdlPlatform::SdlPlatform() : impl_(std::make_unique<Impl>()) {}

SdlPlatform::~SdlPlatform() {
    for (auto& [k, t] : impl_->texts) {
        if (t.t.tex) SDL_DestroyTexture(t.t.tex);
    }
    for (auto& [k, t] : impl_->images) {
        if (t.tex) SDL_DestroyTexture(t.tex);
    }
    for (auto& [k, s] : impl_->sprites) {
        if (s.t.tex) SDL_DestroyTexture(s.t.tex);
    }
    if (impl_->layer.tex) SDL_DestroyTexture(impl_->layer.tex);
    for (auto& [k, f] : impl_->fonts) {
        if (f) TTF_CloseFont(f);
    }
    if (impl_->renderer) SDL_DestroyRenderer(impl_->renderer);
    if (impl_->window) SDL_DestroyWindow(impl_->window);
    if (TTF_WasInit()) TTF_Quit();
    IMG_Quit();
    SDL_Quit();
}

bool SdlPlatform::open(const WindowOptions& opts, std::string& error) {
    impl_->headless = opts.headless;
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
    if (refuseInvisible(opts.headless, error)) return false;
    if (TTF_Init() != 0) {
        error = std::string("cannot start SDL_ttf: ") + TTF_GetError();
        return false;
    }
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
    Uint32 flags = SDL_WINDOW_ALLOW_HIGHDPI | (opts.headless ? SDL_WINDOW_HIDDEN : SDL_WINDOW_RESIZABLE);
    impl_->window = SDL_CreateWindow(opts.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, flags);
    if (!impl_->window) {
        error = std::string("cannot open a window: ") + SDL_GetError();
        return false;
    }
    if (!opts.headless) {
        impl_->renderer = SDL_CreateRenderer(impl_->window, -1, SDL_RENDERER_ACCELERATED);
    }
    if (!impl_->renderer) impl_->renderer = SDL_CreateRenderer(impl_->window, -1, SDL_RENDERER_SOFTWARE);
    if (!impl_->renderer) {
        error = std::string("cannot create a renderer: ") + SDL_GetError();
        return false;
    }
    // On a dense display the drawable is larger than the window: size the
    // window so that the drawable is what was asked for.
    if (opts.screen) {
        int dw, dh;
        SDL_GetRendererOutputSize(impl_->renderer, &dw, &dh);
        if (dw != w && dw > 0) {
            SDL_SetWindowSize(impl_->window, w * w / dw, h * h / dh);
        }
    }
    SDL_SetRenderDrawBlendMode(impl_->renderer, SDL_BLENDMODE_BLEND);
    // The software renderer blends into the window's own pixel format; a
    // layer in that format blends alike, so copying it in changes no pixel.
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(impl_->renderer, &info) == 0 && std::string(info.name) == "software") {
        impl_->software = true;
        if (SDL_Surface* s = SDL_GetWindowSurface(impl_->window)) impl_->layerFormat = s->format->format;
    }
    impl_->layout();
    return true;
}

int SdlPlatform::pixelWidth() const {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(impl_->renderer, &w, &h);
    return w;
}

int SdlPlatform::pixelHeight() const {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(impl_->renderer, &w, &h);
    return h;
}

std::string SdlPlatform::platformName() const { return SDL_GetPlatform(); }

std::string SdlPlatform::basePath() const {
    char* p = SDL_GetBasePath();
    std::string out = p ? p : "./";
    SDL_free(p);
    return out;
}

std::string SdlPlatform::prefPath() const {
    char* p = SDL_GetPrefPath("kavessa", "kavessa-trivia");
    std::string out = p ? p : "./";
    SDL_free(p);
    if (!out.empty() && out.back() == '/') out.pop_back();
    return out;
}

void SdlPlatform::setAssetDir(const std::string& dir) { impl_->assetDir = dir; }
void SdlPlatform::setFontFile(const std::string& font, const std::string& file) { impl_->fontFiles[font] = file; }

void SdlPlatform::setContentSize(double w, double h) {
    impl_->cw = w;
    impl_->ch = h;
    impl_->log = log_;
    impl_->layout();
}

std::string SdlPlatform::resolveImage(const std::string& name, const std::string& suffix) const {
    if (suffix.empty()) return name;
    auto dot = name.rfind('.');
    std::string variant = dot == std::string::npos ? name + suffix : name.substr(0, dot) + suffix + name.substr(dot);
    // A missing variant falls back to the plain file.
    if (SDL_RWops* rw = SDL_RWFromFile((impl_->assetDir + "/" + variant).c_str(), "rb")) {
        SDL_RWclose(rw);
        return variant;
    }
    return name;
}

Size SdlPlatform::measure(const std::string& font, double size, const std::string& text, std::optional<double> wrap) {
    // Measured at a fixed density so the layout in content units does not
    // depend on when it was measured.
    const double s = measureScale_;
    const int px = std::max(1, static_cast<int>(std::lround(size * s)));
    TTF_Font* f = impl_->font(font, px);
    if (!f) return {text.size() * size * 0.5, size};
    std::optional<double> wrapPx;
    if (wrap) wrapPx = *wrap * s;
    auto ls = impl_->lines(f, text, wrapPx);
    int widest = 0;
    for (const auto& l : ls) {
        int tw = 0, th = 0;
        TTF_SizeUTF8(f, l.c_str(), &tw, &th);
        widest = std::max(widest, tw);
    }
    return {widest / s, ls.size() * TTF_FontLineSkip(f) / s};
}

void SdlPlatform::render(const Stage& stage) {
    ++impl_->frame;
    impl_->log = log_;
    impl_->layout();
    impl_->drawStage(stage);
    if (impl_->frame % 30 == 0) impl_->dropStale();
}

void SdlPlatform::present() { SDL_RenderPresent(impl_->renderer); }

bool SdlPlatform::savePng(const Stage& stage, const std::string& path, std::string& error) {
    render(stage);
    int w = pixelWidth(), h = pixelHeight();
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    bool ok = s && SDL_RenderReadPixels(impl_->renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, s->pixels, s->pitch) == 0;
    if (!ok) error = SDL_GetError();
    ok = ok && writePng(s, path, error);
    if (s) SDL_FreeSurface(s);
    return ok;
}

std::vector<std::uint32_t> SdlPlatform::readPixels() const {
    const int w = pixelWidth(), h = pixelHeight();
    std::vector<std::uint32_t> out(static_cast<std::size_t>(w) * h);
    if (SDL_RenderReadPixels(impl_->renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, out.data(), w * 4) != 0) out.clear();
    return out;
}

void SdlPlatform::setLayerCache(bool on) { impl_->layerCache = on; }

std::size_t SdlPlatform::layeredObjects() const { return impl_->fromLayer; }

void* SdlPlatform::nativeRenderer() const { return impl_->renderer; }

bool SdlPlatform::toContent(double px, double py, double& x, double& y) const {
    x = (px - impl_->offX) / impl_->scale;
    y = (py - impl_->offY) / impl_->scale;
    return x >= 0 && y >= 0 && x <= impl_->cw && y <= impl_->ch;
}

}  // namespace engine
