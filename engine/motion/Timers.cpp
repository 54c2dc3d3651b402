#include "engine/motion/Timers.hpp"

#include <algorithm>

namespace engine {

TimerHandle Timers::after(Ticks now, Ticks delay, std::function<void()> fn, Handle owner) {
    TimerHandle h{nextId_++};
    timers_.push_back({h.id, now + std::max<Ticks>(delay, 0), std::move(fn), owner});
    return h;
}

void Timers::cancel(TimerHandle t) {
    if (t.empty()) return;
    std::erase_if(timers_, [&](const Timer& x) { return x.id == t.id; });
    // A callback earlier in this frame may cancel one that is due with it.
    for (auto& f : firing_) {
        if (f.id == t.id) f.id = 0;
    }
}

void Timers::fire(Ticks now, const Stage& stage) {
    // Due timers in due order, then in the order they were started. Timers
    // started by a callback wait for a later frame.
    // Ids grow in start order, so (due, id) is that order.
    firing_.clear();
    for (auto it = timers_.begin(); it != timers_.end();) {
        if (it->due <= now) {
            firing_.push_back(std::move(*it));
            it = timers_.erase(it);
        } else {
            ++it;
        }
    }
    std::sort(firing_.begin(), firing_.end(),
              [](const Timer& a, const Timer& b) { return a.due != b.due ? a.due < b.due : a.id < b.id; });
    // Callbacks start timers into timers_, never into this list.
    for (Timer& t : firing_) {
        if (t.id == 0 || (!t.owner.empty() && !stage.exists(t.owner))) continue;
        t.fn();
    }
    firing_.clear();
}

std::optional<Ticks> Timers::nextDue() const {
    std::optional<Ticks> best;
    for (const auto& t : timers_) {
        if (!best || t.due < *best) best = t.due;
    }
    return best;
}

}  // namespace engine
