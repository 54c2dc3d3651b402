/*
 * Turns the screen's pixels into a content area, a density and an image suffix, each computed from
 * the one before, and packs the build-time names into the platform's identity record. The
 * functions keep no state, so the same screen gives the same result every time.
 */
#include "game/config.hpp"

#include <algorithm>
#include <cmath>

namespace kavessa {

// Both sides must be above zero, as the shape is a quotient by the smaller. Swapping width and
// height changes nothing.
ContentArea contentArea(int pixelWidth, int pixelHeight) {
    const double small = std::min(pixelWidth, pixelHeight);
    const double large = std::max(pixelWidth, pixelHeight);
    // The quotient first, then both sides from it: 1200 / (1024 / 768) is
    // exactly 900.
    const double aspect = large / small;
    ContentArea a;
    // At exactly 1.5 both tests fail and both formulas give the base, 800 x 1200. A 1536 x 2048
    // screen has aspect 1.333, so the height stays 1200 and the width becomes 900. Rounding up
    // keeps a side from falling below its base.
    a.width = aspect > 1.5 ? kBaseWidth : static_cast<int>(std::ceil(kBaseHeight / aspect));
    a.height = aspect < 1.5 ? kBaseHeight : static_cast<int>(std::ceil(kBaseWidth * aspect));
    return a;
}

double pixelsPerUnit(int pixelWidth, int pixelHeight, ContentArea area) {
    const double small = std::min(pixelWidth, pixelHeight);
    const double large = std::max(pixelWidth, pixelHeight);
    // The smaller ratio makes the whole area fit: rounding up in contentArea can leave the two
    // slightly apart, as with 1080 / 800 = 1.35 and 1920 / 1423 = 1.3493.
    return std::min(small / area.width, large / area.height);
}

// Both results view string literals, so they stay valid for the whole run.
std::string_view imageSuffix(double pixelsPerUnit) { return pixelsPerUnit >= 1.3 ? "@2x" : ""; }

engine::AppIdentity identity() {
    // These five values go in by position, so their order must follow AppIdentity's own; the
    // settings below are set by name.
    engine::AppIdentity id{std::string(kOrgName), std::string(kAppName), std::string(kTitle), {}, kReservedChannels};
    id.minPixelsPerUnit = kMinPixelsPerUnit;
    id.icon = std::string(kWindowIcon);
    for (const auto& f : kFontFiles) id.fonts.emplace_back(f.font, f.file);
    return id;
}

}  // namespace kavessa
