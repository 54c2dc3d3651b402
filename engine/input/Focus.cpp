/*
 * Moves a keyboard focus ring among the buttons that can be pressed. step() picks a button and
 * follow() checks that it is still on offer, each from a fresh accessibleView list. Both then rely
 * on place(), which builds the ring on first use and lays it out again only when the button's
 * position or size differs from last time.
 */
#include "engine/input/Focus.hpp"

#include <algorithm>
#include <cmath>

#include "engine/input/Accessible.hpp"

namespace engine {

namespace {

// A white band round the button and a black one round that: one of the two
// stands out from whatever lies behind.
constexpr double kBand = 5;
constexpr Color kInner{1, 1, 1}, kOuter{0, 0, 0};

std::vector<Handle> pressable(const Stage& stage, bool changing) {
    std::vector<Handle> out;
    for (const PressableButton& b : accessibleView(stage, changing).buttons) {
        if (!b.disabled) out.push_back(b.button);
    }
    return out;
}

}  // namespace

void Focus::step(Stage& stage, bool changing, int direction) {
    const std::vector<Handle> buttons = pressable(stage, changing);
    if (buttons.empty()) return;
    const auto at = std::find(buttons.begin(), buttons.end(), button_);
    const auto n = static_cast<std::ptrdiff_t>(buttons.size());
    std::ptrdiff_t i = 0;
    if (at == buttons.end()) {
        i = direction > 0 ? 0 : n - 1;
    } else {
        // Adding n keeps the sum from going negative: with 3 buttons, stepping back from 0 gives
        // (0 - 1 + 3) % 3 = 2, the last.
        i = ((at - buttons.begin()) + direction % n + n) % n;
    }
    button_ = buttons[static_cast<std::size_t>(i)];
    place(stage);
}

void Focus::follow(Stage& stage, bool changing) {
    if (!button_) return;
    const std::vector<Handle> buttons = pressable(stage, changing);
    if (std::find(buttons.begin(), buttons.end(), button_) == buttons.end()) {
        button_ = {};
        stage.remove(ring_);
        ring_ = {};
        return;
    }
    place(stage);
}

void Focus::place(Stage& stage) {
    const Node* b = stage.find(button_);
    if (!b) return;
    const Placement p = stage.placement(button_);
    const double w = std::abs(b->width * p.scaleX), h = std::abs(b->height * p.scaleY);
    if (!ring_) {
        ring_ = stage.newGroup();
        stage.edit(ring_)->name = "focusRing";
        // The order matters to the layout below: children 0 to 3 are the outer band, 4 to 7 the
        // inner.
        for (const Color c : {kOuter, kOuter, kOuter, kOuter, kInner, kInner, kInner, kInner}) {
            stage.edit(stage.newRoundedRect(ring_, 0, 0, 0, 0, 0))->fill = c;
        }
        // No width from std::abs is negative, so a new ring fails the unchanged test below and
        // gets laid out.
        w_ = -1;
    }
    const Node* overlay = stage.find(stage.overlayLayer());
    if (overlay->children.back() != ring_) stage.toFront(ring_);
    // edit() marks the stage as changed, so a ring at rest returns before reaching it.
    if (p.x == x_ && p.y == y_ && w == w_ && h == h_) return;
    x_ = p.x;
    y_ = p.y;
    w_ = w;
    h_ = h;
    const std::vector<Handle> sides = stage.find(ring_)->children;
    for (std::size_t band = 0; band < 2; ++band) {
        // The inner band just outside the button, the outer one beyond it.
        const double in = band == 0 ? kBand : 0, bw = w + 2 * (in + kBand), bh = h + 2 * (in + kBand);
        // Round a 100 x 40 button the outer band spans 120 x 60, its top strip centred 27.5 above
        // the middle; the inner spans 110 x 50, centred at 22.5, so the two meet at 25.
        const double rects[4][4] = {{p.x, p.y - bh / 2 + kBand / 2, bw, kBand},
                                    {p.x, p.y + bh / 2 - kBand / 2, bw, kBand},
                                    {p.x - bw / 2 + kBand / 2, p.y, kBand, bh},
                                    {p.x + bw / 2 - kBand / 2, p.y, kBand, bh}};
        for (std::size_t k = 0; k < 4; ++k) {
            Node* r = stage.edit(sides[band * 4 + k]);
            r->x = rects[k][0];
            r->y = rects[k][1];
            r->width = rects[k][2];
            r->height = rects[k][3];
        }
    }
}

}  // namespace engine
