#pragma once
// Where a named object is, from the automation dump's names and
// placements alone: what a test taps by name, in the binary's dumps and on
// a test game's stage alike.

#include <cmath>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace testing_support {

// A rectangle in content units: centre and size.
struct Rect {
    double x = 0, y = 0, width = 0, height = 0;
    double top() const { return y - height / 2; }
    double left() const { return x - width / 2; }
    bool contains(double px, double py) const {
        return px >= x - width / 2 && px <= x + width / 2 && py >= y - height / 2 && py <= y + height / 2;
    }
};

// The topmost shown object named `name` among a dump's objects ("stage"),
// its parents' positions and scales applied; nullopt when none is shown.
inline std::optional<Rect> placeOf(const nlohmann::json& objects, const std::string& name, double x0 = 0, double y0 = 0,
                                   double sx0 = 1, double sy0 = 1) {
    std::optional<Rect> found;
    for (const auto& o : objects) {
        if (!o.value("visible", true) || o.value("opacity", 1.0) <= 0) continue;
        const double x = x0 + sx0 * o.value("x", 0.0), y = y0 + sy0 * o.value("y", 0.0);
        const double sx = sx0 * o.value("scale_x", 1.0), sy = sy0 * o.value("scale_y", 1.0);
        if (o.value("name", "") == name) {
            found = Rect{x, y, std::abs(o.value("width", 0.0) * sx), std::abs(o.value("height", 0.0) * sy)};
        }
        if (o.contains("children")) {
            if (auto inner = placeOf(o["children"], name, x, y, sx, sy)) found = inner;
        }
    }
    return found;
}

}  // namespace testing_support
