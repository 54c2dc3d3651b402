#include "engine/sdl/SdlWindow.hpp"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>

#include "engine/sdl/SdlAssets.hpp"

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
    // The desktop matches the window to its menu entry by this class, which
    // otherwise follows the executable's file name. One set by the user wins.
    if (!opts.windowClass.empty()) SDL_setenv("SDL_VIDEO_X11_WMCLASS", opts.windowClass.c_str(), 0);
    if (opts.scripted) SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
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
    SDL_Rect usable{0, 0, 640, 960};
    const char* driver = SDL_GetCurrentVideoDriver();
    desktop_ = !opts.headless && driver && std::string(driver) != "offscreen" && std::string(driver) != "dummy";
    // A browser's canvas is sized by its page and framed by no window
    // manager: waiting for a frame there would only hold the page still.
    const bool framed = desktop_ && std::string(driver) != "emscripten";
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) usable = {0, 0, 640, 960};
    if (opts.screen) {
        w = opts.screen->first;
        h = opts.screen->second;
    } else {
        // Upright 2:3, as tall as fits in about 85 % of the usable height;
        // exactly 2:3, so that the content area is the base area itself.
        h = std::min(960, static_cast<int>(usable.h * 0.85));
        h -= h % 3;
        w = h * 2 / 3;
    }
    // Opened no larger than the desktop; fitOnDesktop() makes room for the
    // frame once the window manager has put one round it.
    int ow = w, oh = h;
    if (framed && (w > usable.w || h > usable.h)) {
        const double f = std::min(static_cast<double>(usable.w) / w, static_cast<double>(usable.h) / h);
        ow = std::max(1, static_cast<int>(w * f));
        oh = std::max(1, static_cast<int>(h * f));
    }
    const Uint32 flags = SDL_WINDOW_ALLOW_HIGHDPI | (opts.headless ? SDL_WINDOW_HIDDEN : SDL_WINDOW_RESIZABLE);
    window_.reset(SDL_CreateWindow(opts.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, ow, oh, flags));
    if (!window_) {
        error = std::string("cannot open a window: ") + SDL_GetError();
        return false;
    }
    if (!makeRenderer(opts.headless, error)) return false;
    // On a dense display the drawable is larger than the window: size the
    // window so that the drawable is what was asked for.
    if (opts.screen) {
        int dw, dh;
        SDL_GetRendererOutputSize(renderer_.get(), &dw, &dh);
        if (dw != ow && dw > 0 && dh > 0) SDL_SetWindowSize(window_.get(), w * ow / dw, h * oh / dh);
    }
    // A renderer made before the window was fitted drew its first frames
    // for the size the window opened at (a band of black along one edge,
    // until something else was drawn): one is made again for the new size.
    // Made after the fitting only, it would have had SDL make the window
    // anew for OpenGL, in the window manager's place.
    if (framed && fitOnDesktop(usable)) {
        renderer_.reset();
        if (!makeRenderer(opts.headless, error)) return false;
    }
    // The game lays out for the screen asked for, whatever the window's
    // size on this desktop.
    screenW_ = opts.screen ? w : pixelWidth();
    screenH_ = opts.screen ? h : pixelHeight();
    SDL_SetRenderDrawBlendMode(renderer_.get(), SDL_BLENDMODE_BLEND);
    SDL_RendererInfo info{};
    pixelFormat_ = SDL_PIXELFORMAT_ARGB8888;
    if (SDL_GetRendererInfo(renderer_.get(), &info) == 0 && std::string(info.name) == "software") {
        software_ = true;
        if (SDL_Surface* s = SDL_GetWindowSurface(window_.get())) pixelFormat_ = s->format->format;
    }
    return true;
}

bool SdlWindow::makeRenderer(bool headless, std::string& error) {
    if (!headless) renderer_.reset(SDL_CreateRenderer(window_.get(), -1, SDL_RENDERER_ACCELERATED));
    if (!renderer_) renderer_.reset(SDL_CreateRenderer(window_.get(), -1, SDL_RENDERER_SOFTWARE));
    if (!renderer_) {
        error = std::string("cannot create a renderer: ") + SDL_GetError();
        return false;
    }
    return true;
}

// A window that comes near the usable desktop's edges is made to fit inside
// them with its frame, at the same shape, and placed on it: a phone's screen
// is taller than most desktops. The frame is known only once the window
// manager has framed the window, so this waits for it a moment, and only
// for a window that may not fit.
bool SdlWindow::fitOnDesktop(const SDL_Rect& usable) {
    SDL_Window* win = window_.get();
    int ww, wh;
    SDL_GetWindowSize(win, &ww, &wh);
    constexpr int kFrameGuess = 64;  // more than any title bar and border
    int top = 0, left = 0, bottom = 0, right = 0;
    const bool near = ww + kFrameGuess > usable.w || wh + kFrameGuess > usable.h;
    for (int waited = 0; near && waited < 250; waited += 10) {
        SDL_PumpEvents();
        if (SDL_GetWindowBordersSize(win, &top, &left, &bottom, &right) == 0 && top + left + bottom + right > 0) break;
        SDL_Delay(10);
    }
    if (top + left + bottom + right == 0) SDL_GetWindowBordersSize(win, &top, &left, &bottom, &right);
    roomW_ = std::max(1, usable.w - left - right);
    roomH_ = std::max(1, usable.h - top - bottom);
    if (ww <= roomW_ && wh <= roomH_) return false;
    const double f = std::min(static_cast<double>(roomW_) / ww, static_cast<double>(roomH_) / wh);
    ww = std::max(1, static_cast<int>(ww * f));
    wh = std::max(1, static_cast<int>(wh * f));
    SDL_SetWindowSize(win, ww, wh);
    // Positions are of the inside of the frame.
    SDL_SetWindowPosition(win, usable.x + left + (roomW_ - ww) / 2, usable.y + top + (roomH_ - wh) / 2);
    return true;
}

bool SdlWindow::setIcon(const std::string& file, std::string& error) {
    sdl::SurfacePtr icon = sdl::loadImage(file);
    if (!icon) {
        error = IMG_GetError();
        return false;
    }
    SDL_SetWindowIcon(window_.get(), icon.get());
    return true;
}

void SdlWindow::setMinimumPixels(int w, int h) {
    if (!desktop_ || w <= 0 || h <= 0) return;
    // In window coordinates, which a dense display makes smaller.
    int ww, wh;
    SDL_GetWindowSize(window_.get(), &ww, &wh);
    const double toWindow = static_cast<double>(ww) / std::max(1, pixelWidth());
    double mw = std::ceil(w * toWindow), mh = std::ceil(h * toWindow);
    if (roomW_ > 0 && (mw > roomW_ || mh > roomH_)) {
        const double f = std::min(roomW_ / mw, roomH_ / mh);
        mw = std::floor(mw * f);
        mh = std::floor(mh * f);
    }
    SDL_SetWindowMinimumSize(window_.get(), static_cast<int>(mw), static_cast<int>(mh));
}

void SdlWindow::toggleFullscreen() {
    if (!desktop_) return;
    SDL_SetWindowFullscreen(window_.get(), fullscreen() ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
}

bool SdlWindow::fullscreen() const {
    return (SDL_GetWindowFlags(window_.get()) & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP;
}

bool SdlWindow::remakeRenderer(std::string& error) {
    renderer_.reset();
    renderer_.reset(
        SDL_CreateRenderer(window_.get(), -1, software_ ? SDL_RENDERER_SOFTWARE : SDL_RENDERER_ACCELERATED));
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
