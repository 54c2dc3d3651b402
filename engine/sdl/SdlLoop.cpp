#include <SDL.h>

#include <algorithm>

#include "engine/sdl/SdlImpl.hpp"

namespace engine {

namespace {

Ticks realNow(Uint64 start) {
    const Uint64 ms = SDL_GetTicks64() - start;
    return static_cast<Ticks>(ms) * kTicksPerMs;
}

// The mouse is one more finger, with an id no real finger uses.
constexpr std::int64_t kMouseId = -1;

}  // namespace

void SdlPlatform::run(Engine& engine) {
    const Uint64 start = SDL_GetTicks64() - static_cast<Uint64>(engine.now() / kTicksPerMs);
    Ticks nextFrame = engine.now() + kFrameTicks;
    bool dirty = true;
    bool mouseDown = false;

    auto windowToPixels = [&](int wx, int wy, double& px, double& py) {
        int ww, wh;
        SDL_GetWindowSize(impl_->window, &ww, &wh);
        px = wx * static_cast<double>(pixelWidth()) / std::max(ww, 1);
        py = wy * static_cast<double>(pixelHeight()) / std::max(wh, 1);
    };
    auto deliver = [&](std::int64_t id, Phase phase, double px, double py) {
        double x, y;
        bool inside = toContent(px, py, x, y);
        // A touch that starts in the letterbox strip touches nothing.
        if (phase == Phase::Began && !inside) return;
        engine.setNow(std::max(engine.now(), realNow(start)));
        engine.touch(id, phase, x, y);
    };

    for (;;) {
        // Sleep until the next event, or the next frame while something
        // moves or a timer is due; nothing spins while the game waits.
        int timeout = -1;
        const Ticks now = realNow(start);
        if (engine.animating() || dirty) {
            timeout = static_cast<int>(std::max<Ticks>(0, (nextFrame - now) / kTicksPerMs));
        } else if (auto due = engine.nextTimer()) {
            Ticks at = std::max(*due, nextFrame);
            timeout = static_cast<int>(std::max<Ticks>(0, (at - now + kTicksPerMs - 1) / kTicksPerMs));
        }
        SDL_Event ev;
        bool got = timeout < 0 ? SDL_WaitEvent(&ev) != 0 : SDL_WaitEventTimeout(&ev, timeout) != 0;
        while (got) {
            switch (ev.type) {
                case SDL_QUIT:
                    return;
                case SDL_WINDOWEVENT:
                    if (ev.window.event == SDL_WINDOWEVENT_FOCUS_LOST || ev.window.event == SDL_WINDOWEVENT_MINIMIZED) {
                        engine.cancelTouches();
                        mouseDown = false;
                    }
                    dirty = true;
                    break;
                case SDL_RENDER_TARGETS_RESET:
                case SDL_RENDER_DEVICE_RESET:
                    // The layer's texture lost its pixels: draw it again.
                    impl_->dropLayer();
                    dirty = true;
                    break;
                case SDL_APP_WILLENTERBACKGROUND:
                    engine.cancelTouches();
                    mouseDown = false;
                    break;
                case SDL_MOUSEBUTTONDOWN:
                case SDL_MOUSEBUTTONUP:
                    if (ev.button.button == SDL_BUTTON_LEFT && ev.button.which != SDL_TOUCH_MOUSEID) {
                        double px, py;
                        windowToPixels(ev.button.x, ev.button.y, px, py);
                        const bool down = ev.type == SDL_MOUSEBUTTONDOWN;
                        if (down || mouseDown) deliver(kMouseId, down ? Phase::Began : Phase::Ended, px, py);
                        mouseDown = down;
                    }
                    break;
                case SDL_MOUSEMOTION:
                    if (mouseDown && ev.motion.which != SDL_TOUCH_MOUSEID) {
                        double px, py;
                        windowToPixels(ev.motion.x, ev.motion.y, px, py);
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
                            ev.tfinger.x * pixelWidth(), ev.tfinger.y * pixelHeight());
                    break;
                }
                default:
                    break;
            }
            got = SDL_PollEvent(&ev) != 0;
        }

        const Ticks t = realNow(start);
        if (t >= nextFrame) {
            engine.frame(t);
            // Keep the 30 fps cadence; after a stall, start again from now.
            nextFrame += kFrameTicks;
            if (nextFrame <= t) nextFrame = t + kFrameTicks;
        }
        if (dirty || engine.stage.changed()) {
            render(engine.stage);
            present();
            engine.stage.clearChanged();
            dirty = false;
        }
    }
}

}  // namespace engine
