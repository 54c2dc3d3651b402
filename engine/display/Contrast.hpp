#pragma once
// Contrast of colours as WCAG 2 measures it, for the plates behind texts
// in more-contrast mode and for the tests that read shots.

#include <algorithm>
#include <cmath>

#include "engine/display/Node.hpp"

namespace engine {

// Relative luminance of an sRGB colour with channels in 0 to 1.
inline double luminance(const Color& c) {
    auto lin = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * lin(c.r) + 0.7152 * lin(c.g) + 0.0722 * lin(c.b);
}

// From 1 (the same) to 21 (black on white), either way round.
inline double contrastRatio(const Color& a, const Color& b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Black or white, whichever stands out more from c: never below 4.58:1.
inline Color plateFor(const Color& c) {
    const Color black{0, 0, 0}, white{1, 1, 1};
    return contrastRatio(c, black) >= contrastRatio(c, white) ? black : white;
}

}  // namespace engine
