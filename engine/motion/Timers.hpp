#pragma once
#include <functional>
#include <optional>
#include <vector>

#include "engine/display/Stage.hpp"
#include "engine/motion/Clock.hpp"

namespace engine {

struct TimerHandle {
    std::uint64_t id = 0;
    [[nodiscard]] bool empty() const { return id == 0; }
};

// One-shot timers. A timer fires on the first frame at or after its due
// time. A timer may name an owner object: if the owner is gone by then,
// the timer is dropped, so a timer never acts on a scene that was purged.
class Timers {
public:
    TimerHandle after(Ticks now, Ticks delay, std::function<void()> fn, Handle owner = {});
    void cancel(TimerHandle t);  // nothing if fired, cancelled or empty
    void fire(Ticks now, const Stage& stage);
    [[nodiscard]] std::optional<Ticks> nextDue() const;
    [[nodiscard]] bool pending() const { return !timers_.empty(); }

private:
    struct Timer {
        std::uint64_t id;
        Ticks due;
        std::function<void()> fn;
        Handle owner;
    };
    std::vector<Timer> timers_;
    std::vector<Timer> firing_;  // kept between frames: firing allocates nothing
    std::uint64_t nextId_ = 1;
};

}  // namespace engine
