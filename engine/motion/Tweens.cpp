#include "engine/motion/Tweens.hpp"

#include <algorithm>

namespace engine {

double ease(Easing e, double p) {
    p = std::clamp(p, 0.0, 1.0);
    if (e == Easing::Linear) return p;
    return p < 0.5 ? 2 * p * p : 1 - 2 * (1 - p) * (1 - p);
}

void Tweens::start(Ticks now, Stage& stage, Handle target, TweenParams p) {
    const Node* n = stage.find(target);
    if (!n) return;
    Tween t{target,
            now,
            std::max<Ticks>(msToTicks(p.ms), 0),
            p.easing,
            {},
            {},
            {},
            p.x,
            p.y,
            p.opacity,
            std::move(p.onComplete)};
    if (t.x1) t.x0 = n->x;
    if (t.y1) t.y0 = n->y;
    if (t.a1) t.a0 = n->opacity;
    tweens_.push_back(std::move(t));
}

void Tweens::advance(Ticks now, Stage& stage) {
    // Index loop: completions may start new tweens (appended, first moved on
    // the next frame) or remove objects whose tweens then die unmoved.
    const std::size_t n = tweens_.size();
    for (std::size_t i = 0; i < n; ++i) {
        Tween& t = tweens_[i];
        if (t.dead) continue;
        Node* node = stage.edit(t.target);
        if (!node) {
            t.dead = true;
            continue;
        }
        double p = t.duration == 0 ? 1.0 : static_cast<double>(now - t.start) / static_cast<double>(t.duration);
        double k = ease(t.easing, p);
        if (t.x1) node->x = *t.x0 + (*t.x1 - *t.x0) * k;
        if (t.y1) node->y = *t.y0 + (*t.y1 - *t.y0) * k;
        if (t.a1) node->opacity = *t.a0 + (*t.a1 - *t.a0) * k;
        if (p >= 1.0) {
            t.dead = true;
            if (t.onComplete) {
                // Run at once, in order, so a completion that removes other
                // objects stops their tweens before they move this frame.
                auto fn = std::move(t.onComplete);
                fn();
            }
        }
    }
    std::erase_if(tweens_, [](const Tween& t) { return t.dead; });
}

}  // namespace engine
