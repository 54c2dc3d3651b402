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

void Engine::touch(std::int64_t id, Phase phase, double x, double y) {
    if (scenes.changing()) {
        touches_.erase(id);
        return;
    }
    Handle target;
    if (phase == Phase::Began) {
        const bool outside = contentW_ > 0 && (x < 0 || y < 0 || x > contentW_ || y > contentH_);
        target = outside ? Handle{} : stage.hitTest(x, y);
        if (target.empty()) {
            touches_.erase(id);
            return;
        }
        touches_[id] = target;
    } else {
        auto it = touches_.find(id);
        if (it == touches_.end()) return;
        target = it->second;
        if (phase == Phase::Ended || phase == Phase::Cancelled) touches_.erase(it);
        if (phase == Phase::Ended && !stage.contains(target, x, y)) phase = Phase::Cancelled;
    }
    // A button disabled, hidden or shut off by a dialog since the touch
    // began hears no more of it.
    if (!stage.canTouch(target)) return;
    TouchHandler fn = stage.find(target)->onTouch;  // the handler may remove its button
    if (fn) fn(phase);
    settle();
}

void Engine::cancelTouches() {
    auto active = std::move(touches_);
    touches_.clear();
    for (auto& [id, target] : active) {
        if (!stage.canTouch(target)) continue;
        TouchHandler fn = stage.find(target)->onTouch;
        if (fn) fn(Phase::Cancelled);
    }
    settle();
}

}  // namespace engine
