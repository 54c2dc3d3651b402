#include "engine/Engine.hpp"

namespace engine {

Engine::Engine() : log(&now_), scenes(stage, log, now_) {}

void Engine::settle() {
    stage.collect();
    scenes.collect();
}

void Engine::frame(Ticks t) {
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
    keys_.clear();
    auto active = std::move(touches_);
    touches_.clear();
    for (auto& [id, target] : active) deliver(target, Phase::Cancelled);
    settle();
}

void Engine::keyDown(Key key) {
    if (keys_.count(key)) return;
    Point& at = keys_[key];
    Handle target = scenes.changing() ? Handle{} : buttonForKey(stage, key);
    if (target) {
        const Placement p = stage.placement(target);
        at = {p.x, p.y};
    }
    begin(keyTouchId(key), target);
}

void Engine::keyUp(Key key) {
    auto it = keys_.find(key);
    if (it == keys_.end()) return;
    const Point at = it->second;
    keys_.erase(it);
    touch(keyTouchId(key), Phase::Ended, at.x, at.y);
}

}  // namespace engine
