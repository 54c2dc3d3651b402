/*
 * Picks the picture file for a name by comparing the rectangle it fills with the shapes on offer.
 * chooseImageFile() takes an index from nearestShape(), has imageFileName() spell the candidate,
 * and asks the caller's exists() before settling on it. Nothing is kept between calls.
 */
#include "engine/display/ImageFiles.hpp"

#include <algorithm>
#include <cmath>

namespace engine {

std::optional<std::size_t> nearestShape(double width, double height, std::span<const ImageShape> shapes) {
    // Written as a negation so that NaN, for which these comparisons are false, is turned away
    // too.
    if (!(width > 0 && height > 0) || !std::isfinite(width) || !std::isfinite(height)) return std::nullopt;
    // How much a shape is pulled to fill the rectangle, as big / small of
    // the two cross products, kept as a fraction: whole-unit sizes then
    // compare exactly and a tie is a real tie.
    struct Pull {
        double big, small;
    };
    auto pull = [&](const ImageShape& s) {
        // For 800 x 1423, 9:16 gives 12807 and 12800, a pull of about 1.0005, while 2:3 gives 2846
        // and 2400, about 1.19, so 9:16 wins.
        const double a = height * s.width, b = width * s.height;
        return Pull{std::max(a, b), std::min(a, b)};
    };
    std::optional<std::size_t> best;
    Pull bestPull{};
    for (std::size_t i = 0; i < shapes.size(); ++i) {
        if (!(shapes[i].width > 0 && shapes[i].height > 0)) continue;
        const Pull p = pull(shapes[i]);
        // Compares the two fractions without dividing; being strict, it leaves a tie with the
        // earlier shape.
        if (!best || p.big * bestPull.small < bestPull.big * p.small) {
            best = i;
            bestPull = p;
        }
    }
    return best;
}

std::string imageFileName(std::string_view name, std::string_view tag, std::string_view density) {
    const auto slash = name.rfind('/');
    auto dot = name.rfind('.');
    // In "a.b/c" the last dot belongs to the folder, so the name has no extension and the suffixes
    // go at its end.
    if (dot != std::string_view::npos && slash != std::string_view::npos && dot < slash) dot = std::string_view::npos;
    const std::string_view stem = name.substr(0, dot);
    const std::string_view ext = dot == std::string_view::npos ? std::string_view() : name.substr(dot);
    std::string out(stem);
    if (!tag.empty()) {
        out += '-';
        out += tag;
    }
    out += density;
    out += ext;
    return out;
}

std::string chooseImageFile(const std::string& name, const std::string& density, double width, double height,
                            const std::function<bool(const std::string&)>& exists, std::span<const ImageShape> shapes) {
    // A nearest shape with an empty tag goes straight on to the plain files below.
    if (auto i = nearestShape(width, height, shapes); i && !shapes[*i].tag.empty()) {
        std::string shaped = imageFileName(name, shapes[*i].tag, density);
        if (exists(shaped)) return shaped;
    }
    if (density.empty()) return name;
    std::string dense = imageFileName(name, "", density);
    return exists(dense) ? dense : name;
}

}  // namespace engine
