/*
 * Moves the clock forward and routes touches to buttons. A touch is hit-tested once, when it
 * begins; the handle found stays in touches_, and later phases go to it wherever the finger has
 * moved. Keys and presses become touches too, with their starting point kept in held_. A frame or
 * a delivery to a touchable button ends in settle(), which collects the stage, then the scenes,
 * before the focus follows.
 */
#include "engine/Engine.hpp"

namespace engine {

Engine::Engine() : log(&now_), scenes(stage, log, now_) {}

void Engine::settle() {
    stage.collect();
    scenes.collect();
    focus.follow(stage, scenes.changing());
}

void Engine::frame(Ticks t) {
    // Time never runs backwards here: with now_ at 100, frame(90) runs at 100 again.
    if (t > now_) now_ = t;
    timers.fire(now_, stage);
    tweens.advance(now_, stage);
    scenes.advance(now_);
    ++frames_;
    settle();
}

bool Engine::animating() const { return tweens.active() || scenes.transition().has_value(); }

namespace {

// Keys touch with ids of their own, below the mouse's and apart from the
// fingers' (which are never negative).
std::int64_t keyTouchId(Key key) { return -1000 - static_cast<std::int64_t>(key); }
// Key ids count down from -1000, so this one stays apart while key values are below 1000.
constexpr std::int64_t kPressTouchId = -2000;

}  // namespace

void Engine::touch(std::int64_t id, Phase phase, double x, double y) {
    if (scenes.changing()) {
        touches_.erase(id);
        return;
    }
    if (phase == Phase::Began) {
        const bool outside = contentW_ > 0 && (x < 0 || y < 0 || x > contentW_ || y > contentH_);
        begin(id, outside ? Handle{} : stage.hitTest(x, y));
        return;
    }
    auto it = touches_.find(id);
    if (it == touches_.end()) return;
    Handle target = it->second;
    // Forgotten before delivery, so a handler that calls back into the engine no longer finds this
    // touch.
    if (phase == Phase::Ended || phase == Phase::Cancelled) touches_.erase(it);
    if (phase == Phase::Ended && !stage.contains(target, x, y)) phase = Phase::Cancelled;
    deliver(target, phase);
}

void Engine::begin(std::int64_t id, Handle target) {
    touches_.erase(id);
    if (scenes.changing() || !stage.canTouch(target)) return;
    touches_[id] = target;
    deliver(target, Phase::Began);
}

void Engine::deliver(Handle target, Phase phase) {
    // A button disabled, hidden or shut off by a dialog since the touch
    // began hears no more of it.
    if (!stage.canTouch(target)) return;
    TouchHandler fn = stage.find(target)->onTouch;  // the handler may remove its button
    if (fn) fn(phase);
    settle();
}

void Engine::cancelTouches() {
    held_.clear();
    // Handlers may begin or end touches, so the loop walks a map they cannot reach.
    auto active = std::move(touches_);
    touches_.clear();
    for (auto& [id, target] : active) deliver(target, Phase::Cancelled);
    settle();
}

void Engine::holdDown(std::int64_t id, Handle target) {
    if (held_.count(id)) return;
    // Recorded even without a target, so a held key's repeats stop at the check above until
    // holdUp().
    Point& at = held_[id];
    if (scenes.changing()) target = {};
    if (target) {
        const Placement p = stage.placement(target);
        at = {p.x, p.y};
    }
    begin(id, target);
}

void Engine::holdUp(std::int64_t id) {
    auto it = held_.find(id);
    if (it == held_.end()) return;
    const Point at = it->second;
    held_.erase(it);
    touch(id, Phase::Ended, at.x, at.y);
}

void Engine::keyDown(Key key) {
    if (key == Key::Tab || key == Key::BackTab) {
        focus.step(stage, scenes.changing(), key == Key::Tab ? 1 : -1);
        return;
    }
    if (held_.count(keyTouchId(key))) return;
    const bool presses = key == Key::Enter || key == Key::PadEnter || key == Key::Space;
    holdDown(keyTouchId(key), presses && focus.focused() ? focus.focused() : buttonForKey(stage, key));
}

void Engine::keyUp(Key key) { holdUp(keyTouchId(key)); }

void Engine::pressDown(Handle button) { holdDown(kPressTouchId, button); }

void Engine::pressUp() { holdUp(kPressTouchId); }

}  // namespace engine
