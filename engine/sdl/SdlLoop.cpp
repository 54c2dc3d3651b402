#include "engine/sdl/SdlLoop.hpp"

#include <SDL.h>

#include <algorithm>
#include <optional>

#include "engine/Engine.hpp"
#include "engine/sdl/SdlAudio.hpp"
#include "engine/sdl/SdlRenderer.hpp"
#include "engine/sdl/SdlWindow.hpp"

namespace engine {

namespace {
// The mouse is one more finger, with an id no real finger uses.
constexpr std::int64_t kMouseId = -1;
// How long the loop sleeps at most while the poll has more to hear.
constexpr int kPollMs = 25;

// Digits by where they are on the keyboard, so every layout's top row (and
// the keypad, whatever Num Lock says) answers; letters and the rest by
// what they say.
std::optional<Key> gameKey(const SDL_Keysym& k) {
    switch (k.scancode) {
        case SDL_SCANCODE_1: return Key::Digit1;
        case SDL_SCANCODE_2: return Key::Digit2;
        case SDL_SCANCODE_3: return Key::Digit3;
        case SDL_SCANCODE_4: return Key::Digit4;
        case SDL_SCANCODE_KP_1: return Key::Pad1;
        case SDL_SCANCODE_KP_2: return Key::Pad2;
        case SDL_SCANCODE_KP_3: return Key::Pad3;
        case SDL_SCANCODE_KP_4: return Key::Pad4;
        default: break;
    }
    switch (k.sym) {
        case SDLK_s: return Key::S;
        case SDLK_r: return Key::R;
        case SDLK_h: return Key::H;
        case SDLK_m: return Key::M;
        case SDLK_t: return Key::T;
        case SDLK_RETURN: return Key::Enter;
        case SDLK_KP_ENTER: return Key::PadEnter;
        case SDLK_SPACE: return Key::Space;
        case SDLK_ESCAPE: return Key::Escape;
        case SDLK_TAB: return (k.mod & KMOD_SHIFT) != 0 ? Key::BackTab : Key::Tab;
        default: return std::nullopt;
    }
}
}  // namespace

SdlLoop::SdlLoop(Engine& engine, SdlWindow& window, SdlRenderer& renderer, SdlAudio* audio)
    : engine_(engine),
      window_(window),
      renderer_(renderer),
      audio_(audio),
      start_(SDL_GetTicks64() - static_cast<Uint64>(engine.now() / kTicksPerMs)),
      nextFrame_(engine.now() + kFrameTicks) {}

Ticks SdlLoop::realNow() const {
    const Uint64 t = paused_ ? pausedAt_ : SDL_GetTicks64();
    return static_cast<Ticks>(t - start_) * kTicksPerMs;
}

void SdlLoop::deliver(std::int64_t id, Phase phase, double px, double py) {
    const SdlRenderer::ContentPoint c = renderer_.toContent(px, py);
    // A touch that starts in the letterbox strip touches nothing.
    if (phase == Phase::Began && !c.inside) return;
    engine_.setNow(std::max(engine_.now(), realNow()));
    engine_.touch(id, phase, c.x, c.y);
}

void SdlLoop::key(const SDL_KeyboardEvent& k) {
    const bool down = k.type == SDL_KEYDOWN;
    // A held key does not repeat.
    if (down && k.repeat) return;
    const bool alt = (k.keysym.mod & KMOD_ALT) != 0;
    const bool enter = k.keysym.sym == SDLK_RETURN || k.keysym.sym == SDLK_KP_ENTER;
    if (down && (k.keysym.sym == SDLK_F11 || (alt && enter))) {
        window_.toggleFullscreen();
        dirty_ = true;
        return;
    }
    // Shortcuts of the desktop and the window manager are theirs. A key
    // coming up always goes through, so none stays down in the game.
    if (down && (k.keysym.mod & (KMOD_CTRL | KMOD_ALT | KMOD_GUI)) != 0) return;
    const std::optional<Key> key = gameKey(k.keysym);
    if (!key) return;
    engine_.setNow(std::max(engine_.now(), realNow()));
    if (down) {
        engine_.keyDown(*key);
    } else {
        engine_.keyUp(*key);
    }
}

void SdlLoop::pause() {
    engine_.cancelTouches();
    mouseDown_ = false;
    if (paused_) return;
    pausedAt_ = SDL_GetTicks64();
    paused_ = true;
    if (audio_) audio_->pause();
}

void SdlLoop::resume() {
    if (!paused_) return;
    // The time away never happened, as far as the game's clock knows.
    start_ += SDL_GetTicks64() - pausedAt_;
    paused_ = false;
    dirty_ = true;
    if (audio_) audio_->resume();
}

void SdlLoop::rejoinClock() {
    engine_.cancelTouches();
    mouseDown_ = false;
    const Uint64 t = paused_ ? pausedAt_ : SDL_GetTicks64();
    start_ = t - static_cast<Uint64>(engine_.now() / kTicksPerMs);
    nextFrame_ = engine_.now() + kFrameTicks;
    dirty_ = true;
}

bool SdlLoop::showMessage(const std::string& title, const std::string& message) {
    pause();
    const bool shown =
        SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_WARNING, title.c_str(), message.c_str(), window_.native()) == 0;
    followWindow();
    dirty_ = true;
    return shown;
}

void SdlLoop::followWindow() {
    const Uint32 away = SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN;
    if (background_ || (window_.onDesktop() && (SDL_GetWindowFlags(window_.native()) & away) != 0)) {
        pause();
    } else {
        resume();
    }
}

void SdlLoop::wait() {
    int timeout = -1;
    const Ticks now = realNow();
    if (paused_) {
        // Nothing moves while the clock stands: sleep until the window is back.
    } else if (engine_.animating() || dirty_) {
        timeout = static_cast<int>(std::max<Ticks>(0, (nextFrame_ - now) / kTicksPerMs));
    } else if (auto due = engine_.nextTimer()) {
        const Ticks at = std::max(*due, nextFrame_);
        timeout = static_cast<int>(std::max<Ticks>(0, (at - now + kTicksPerMs - 1) / kTicksPerMs));
    }
    if (polling_ && (timeout < 0 || timeout > kPollMs)) timeout = kPollMs;
    // A null event leaves what came in the queue, for pump().
    if (timeout < 0) {
        SDL_WaitEvent(nullptr);
    } else {
        SDL_WaitEventTimeout(nullptr, timeout);
    }
}

bool SdlLoop::pump() {
    SDL_Event ev;
    while (SDL_PollEvent(&ev) != 0) {
        switch (ev.type) {
            case SDL_QUIT: return false;
            case SDL_WINDOWEVENT:
                // Losing the keyboard alone stops nothing but the touches.
                if (ev.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                    engine_.cancelTouches();
                    mouseDown_ = false;
                }
                followWindow();
                dirty_ = true;
                break;
            case SDL_RENDER_TARGETS_RESET:
            case SDL_RENDER_DEVICE_RESET:
                renderer_.dropLayer();
                dirty_ = true;
                break;
            case SDL_APP_WILLENTERBACKGROUND:
                background_ = true;
                followWindow();
                break;
            case SDL_APP_DIDENTERFOREGROUND:
                background_ = false;
                followWindow();
                break;
            case SDL_AUDIODEVICEREMOVED:
                // Only a device the game opened reports going away, and the
                // game opens one output device.
                if (!ev.adevice.iscapture && audio_) audio_->deviceLost();
                break;
            case SDL_KEYDOWN:
            case SDL_KEYUP: key(ev.key); break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                if (ev.button.button == SDL_BUTTON_LEFT && ev.button.which != SDL_TOUCH_MOUSEID) {
                    double px, py;
                    window_.toPixels(ev.button.x, ev.button.y, px, py);
                    const bool down = ev.type == SDL_MOUSEBUTTONDOWN;
                    if (down || mouseDown_) {
                        deliver(kMouseId, down ? Phase::Began : Phase::Ended, px, py);
                    }
                    mouseDown_ = down;
                }
                break;
            case SDL_MOUSEMOTION:
                if (mouseDown_ && ev.motion.which != SDL_TOUCH_MOUSEID) {
                    double px, py;
                    window_.toPixels(ev.motion.x, ev.motion.y, px, py);
                    deliver(kMouseId, Phase::Moved, px, py);
                }
                break;
            case SDL_FINGERDOWN:
            case SDL_FINGERUP:
            case SDL_FINGERMOTION: {
                const Phase ph = ev.type == SDL_FINGERDOWN ? Phase::Began
                                 : ev.type == SDL_FINGERUP ? Phase::Ended
                                                           : Phase::Moved;
                deliver(static_cast<std::int64_t>(ev.tfinger.fingerId & 0x7fffffffffffffff), ph,
                        static_cast<double>(ev.tfinger.x) * window_.pixelWidth(),
                        static_cast<double>(ev.tfinger.y) * window_.pixelHeight());
                break;
            }
            default: break;
        }
    }
    return true;
}

void SdlLoop::turn() {
    // Away: no frames and nothing drawn; the next frame after resume()
    // comes on time.
    if (paused_) return;
    const Ticks t = realNow();
    // The refresh's moment, and half a refresh as the turns show it (the
    // shortest step between two), at most half a 60 Hz one: a faster
    // display still gets 30 frames a second.
    Ticks early = 0, refresh = t;
    if (sinceRefresh_) {
        refresh = t - std::clamp<Ticks>(sinceRefresh_(), 0, kFrameTicks);
        const Ticks step = refresh - lastRefresh_;
        if (lastRefresh_ >= 0 && step > kTicksPerMs) refreshStep_ = std::min(refreshStep_, step);
        lastRefresh_ = refresh;
        early = std::min(kFrameTicks / 4, refreshStep_ / 2);
    }
    const bool due = refresh + early >= nextFrame_;
    if (due) {
        engine_.frame(t);
        if (sinceRefresh_) {
            nextFrame_ = refresh + kFrameTicks;
        } else {
            // Keep the 30 fps cadence; after a stall, start again from now.
            nextFrame_ += kFrameTicks;
            if (nextFrame_ <= t) nextFrame_ = t + kFrameTicks;
        }
    }
    if (renderer_.showChanged(engine_.stage, dirty_, due)) dirty_ = false;
}

void SdlLoop::run() {
    for (;;) {
        wait();
        if (!pump()) return;
        if (poll_) polling_ = poll_();
        turn();
    }
}

}  // namespace engine
