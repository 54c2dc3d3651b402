#pragma once
#include <functional>
#include <optional>
#include <vector>

#include "engine/display/Stage.hpp"
#include "engine/motion/Clock.hpp"

namespace engine {

enum class Easing { Linear, InOutQuad };

double ease(Easing e, double p);

struct TweenParams {
    std::optional<double> x, y, opacity;
    double ms = 0;
    Easing easing = Easing::Linear;
    std::function<void()> onComplete;
};

// Tweens of position and opacity. A tween belongs to its object: once the
// object is removed the tween is dropped and its completion never runs.
class Tweens {
public:
    void start(Ticks now, Stage& stage, Handle target, TweenParams p);
    void advance(Ticks now, Stage& stage);
    [[nodiscard]] bool active() const { return !tweens_.empty(); }
    [[nodiscard]] std::size_t count() const { return tweens_.size(); }

private:
    struct Tween {
        Handle target;
        Ticks start, duration;
        Easing easing;
        std::optional<double> x0, y0, a0, x1, y1, a1;
        std::function<void()> onComplete;
        bool dead = false;
    };
    std::vector<Tween> tweens_;
};

}  // namespace engine
