#pragma once
#include <cstdint>
#include <map>

#include "engine/display/Stage.hpp"
#include "engine/input/Focus.hpp"
#include "engine/input/Keys.hpp"
#include "engine/motion/Clock.hpp"
#include "engine/motion/Timers.hpp"
#include "engine/motion/Tweens.hpp"
#include "engine/scene/SceneManager.hpp"
#include "engine/services/EventLog.hpp"

namespace engine {

// The platform-free core: one clock, the display list, timers, tweens,
// scenes and touch routing. A platform calls frame() 30 times a second
// (or as fast as it likes on a virtual clock) and feeds touches in; the
// engine never blocks and never loops on its own.
class Engine {
public:
    Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    [[nodiscard]] Ticks now() const { return now_; }
    void setNow(Ticks t) { now_ = t; }

    // Runs one frame at time t: due timers, tweens, the scene fade.
    void frame(Ticks t);
    [[nodiscard]] std::uint64_t frames() const { return frames_; }

    // One touch phase at content point (x, y). A touch belongs to the
    // button it began on; it gets "ended" when released over it and
    // "cancelled" otherwise. Touches are dropped during a scene change.
    void touch(std::int64_t id, Phase phase, double x, double y);
    // A touch that begins outside the content area (the letterbox strip)
    // touches nothing.
    void setContentArea(double w, double h) {
        contentW_ = w;
        contentH_ = h;
    }
    // Cancels every touch under way, keys held down included.
    void cancelTouches();

    // A key as a touch on the button it stands for (engine/input/Keys.hpp):
    // "began" at the button's centre when it goes down, "ended" at that
    // point when it comes up, under the rules of touch(). A key that finds
    // no button, or one that cannot take a touch, does nothing. A key that
    // is already down does nothing until it comes up: held keys never repeat.
    // Tab and Shift+Tab move the focus ring; while it is on a button, Enter
    // and Space press that one instead of the screen's main button.
    void keyDown(Key key);
    void keyUp(Key key);
    // A button pressed by its handle, as a key presses its button and under
    // the same rules: the button a focus ring or a screen reader has chosen
    // (engine/input/Accessible.hpp). One such press is down at a time.
    void pressDown(Handle button);
    void pressUp();

    // Whether a tween or a scene's fade wants a frame every frame.
    [[nodiscard]] bool animating() const;
    // When the next timer is due; nullopt while none is.
    [[nodiscard]] std::optional<Ticks> nextTimer() const { return timers.nextDue(); }

    TimerHandle after(double ms, std::function<void()> fn, Handle owner = {}) {
        return timers.after(now_, msToTicks(ms), std::move(fn), owner);
    }
    void cancel(TimerHandle t) { timers.cancel(t); }
    void tween(Handle target, TweenParams p) { tweens.start(now_, stage, target, std::move(p)); }

    EventLog log;
    Stage stage;
    Timers timers;
    Tweens tweens;
    SceneManager scenes;
    Focus focus;

private:
    void settle();
    void begin(std::int64_t id, Handle target);
    void deliver(Handle target, Phase phase);
    void holdDown(std::int64_t id, Handle target);
    void holdUp(std::int64_t id);

    Ticks now_ = 0;
    std::uint64_t frames_ = 0;
    std::map<std::int64_t, Handle> touches_;
    struct Point {
        double x = 0, y = 0;
    };
    std::map<std::int64_t, Point> held_;  // keys and presses down, with the point they touched
    double contentW_ = 0, contentH_ = 0;  // 0: no limit
};

}  // namespace engine
