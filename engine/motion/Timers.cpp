#include "engine/motion/Timers.hpp"

#include <algorithm>

namespace engine {

TimerHandle Timers::after(Ticks now, Ticks delay, std::function<void()> fn, Handle owner) {
    TimerHandle h{nextId_++};
    timers_.push_back({h.id, now + std::max<Ticks>(delay, 0), std::move(fn), owner});
    return h;
}

void Timers::cancel(TimerHandle t) {
    std::erase_if(timers_, [&](const Timer& x) { return x.id == t.id; });
}

void Timers::fire(Ticks now, const Stage& stage) {
    // Due timers in due order, then in the order they were started. Timers
    // started by a callback wait for a later frame.
    std::vector<Timer> due;
    for (auto it = timers_.begin(); it != timers_.end();) {
        if (it->due <= now) {
            due.push_back(std::move(*it));
            it = timers_.erase(it);
        } else {
            ++it;
        }
    }
    std::stable_sort(due.begin(), due.end(), [](const Timer& a, const Timer& b) { return a.due < b.due; });
    for (auto& t : due) {
        if (!t.owner.empty() && !stage.exists(t.owner)) continue;
        t.fn();
    }
}

std::optional<Ticks> Timers::nextDue() const {
    std::optional<Ticks> best;
    for (const auto& t : timers_) {
        if (!best || t.due < *best) best = t.due;
    }
    return best;
}

}  // namespace engine
