#include "engine/sdl/SdlLoop.hpp"

#include <SDL.h>

#include <algorithm>

#include "engine/Engine.hpp"
#include "engine/sdl/SdlRenderer.hpp"
#include "engine/sdl/SdlWindow.hpp"

namespace engine {

namespace {
// The mouse is one more finger, with an id no real finger uses.
constexpr std::int64_t kMouseId = -1;
}  // namespace

SdlLoop::SdlLoop(Engine& engine, SdlWindow& window, SdlRenderer& renderer)
    : engine_(engine),
      window_(window),
      renderer_(renderer),
      start_(SDL_GetTicks64() - static_cast<Uint64>(engine.now() / kTicksPerMs)),
      nextFrame_(engine.now() + kFrameTicks) {}

Ticks SdlLoop::realNow() const { return static_cast<Ticks>(SDL_GetTicks64() - start_) * kTicksPerMs; }

void SdlLoop::deliver(std::int64_t id, Phase phase, double px, double py) {
    double x, y;
    const bool inside = renderer_.toContent(px, py, x, y);
    // A touch that starts in the letterbox strip touches nothing.
    if (phase == Phase::Began && !inside) return;
    engine_.setNow(std::max(engine_.now(), realNow()));
    engine_.touch(id, phase, x, y);
}

void SdlLoop::wait() {
    int timeout = -1;
    const Ticks now = realNow();
    if (engine_.animating() || dirty_) {
        timeout = static_cast<int>(std::max<Ticks>(0, (nextFrame_ - now) / kTicksPerMs));
    } else if (auto due = engine_.nextTimer()) {
        const Ticks at = std::max(*due, nextFrame_);
        timeout = static_cast<int>(std::max<Ticks>(0, (at - now + kTicksPerMs - 1) / kTicksPerMs));
    }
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
            case SDL_QUIT:
                return false;
            case SDL_WINDOWEVENT:
                if (ev.window.event == SDL_WINDOWEVENT_FOCUS_LOST || ev.window.event == SDL_WINDOWEVENT_MINIMIZED) {
                    engine_.cancelTouches();
                    mouseDown_ = false;
                }
                dirty_ = true;
                break;
            case SDL_RENDER_TARGETS_RESET:
            case SDL_RENDER_DEVICE_RESET:
                renderer_.dropLayer();
                dirty_ = true;
                break;
            case SDL_APP_WILLENTERBACKGROUND:
                engine_.cancelTouches();
                mouseDown_ = false;
                break;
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
            default:
                break;
        }
    }
    return true;
}

void SdlLoop::turn() {
    const Ticks t = realNow();
    if (t >= nextFrame_) {
        engine_.frame(t);
        // Keep the 30 fps cadence; after a stall, start again from now.
        nextFrame_ += kFrameTicks;
        if (nextFrame_ <= t) nextFrame_ = t + kFrameTicks;
    }
    if (dirty_ || engine_.stage.changed()) {
        renderer_.render(engine_.stage);
        renderer_.present();
        engine_.stage.clearChanged();
        dirty_ = false;
    }
}

void SdlLoop::run() {
    for (;;) {
        wait();
        if (!pump()) return;
        turn();
    }
}

}  // namespace engine
