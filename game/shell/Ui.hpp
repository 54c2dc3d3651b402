#pragma once
// Small builders for the objects every screen makes, with their names set.

#include <optional>
#include <string>
#include <vector>

#include "engine/display/Stage.hpp"

namespace kavessa {

struct Game;

namespace ui {

inline constexpr engine::Color kRed{1, 0, 0}, kGreen{0, 1, 0}, kBlack{0, 0, 0}, kYellow{1, 1, 0},
    kDarkGreen{0.2, 0.5, 0};

engine::Handle text(Game& g, engine::Handle parent, const std::string& name, const std::string& s, double size,
                    double x, double y, engine::Color color, std::optional<double> wrap = {},
                    const std::string& font = "marker felt");
engine::Handle image(Game& g, engine::Handle parent, const std::string& name, const std::string& file, double cx,
                     double cy, double w, double h, double opacity = 1);
// Placed by its left and top edges.
engine::Handle button(Game& g, engine::Handle parent, const std::string& name, const std::string& file, double left,
                      double top, double w, double h, engine::TouchHandler onTouch);
// A black rounded rectangle with corner radius 25.
engine::Handle panel(Game& g, engine::Handle parent, const std::string& name, double cx, double cy, double w, double h,
                     double opacity = 1);

// The shape of a navigation button's handler: the click on "began" (and
// the button grown by 1.2 when one is given), true on "ended" when the
// button is to act. Other phases do nothing.
bool released(Game& g, engine::Phase phase, engine::Handle grow = {});

// A group above every scene that takes every touch while it is shown.
engine::Handle modalGroup(Game& g, const std::string& name);

struct DialogButton {
    std::string name, label;
    engine::Color color;
    double top;
    engine::TouchHandler onTouch;
};
// A dialog's green message, then each 400 x 120 button with its label.
void dialogBody(Game& g, engine::Handle group, const std::string& message, double wrap,
                const std::vector<DialogButton>& buttons);

}  // namespace ui
}  // namespace kavessa
