#pragma once
// Which file an image name loads. Pictures drawn over the whole screen are
// made in a few shapes, so that on any phone or tablet one of them is drawn
// close to the shape it was made in; the rest exist in one shape only.
// Files are named "<stem>[-<shape>][<density>].<ext>": "env1-9x16@2x.jpg".

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace engine {

// A shape as width:height and the tag its files carry. The empty tag is
// the shape of the plain file itself.
struct ImageShape {
    double width = 0, height = 0;
    std::string_view tag;
};

// The shapes the asset build makes, widest first: 3:4 tablets, the 2:3
// base area (the plain file), 16:9 and 19.5:9 phones.
inline constexpr ImageShape kImageShapes[] = {{3, 4, "3x4"}, {2, 3, ""}, {9, 16, "9x16"}, {9, 19.5, "9x19.5"}};

// The shape a picture drawn at width x height is pulled least out of:
// the one with the smallest ratio between the two aspects, either way
// round. On a tie the one listed first. None for an empty rectangle.
std::optional<std::size_t> nearestShape(double width, double height, std::span<const ImageShape> shapes = kImageShapes);

// "a.png" with tag "9x16" and density "@2x" -> "a-9x16@2x.png".
std::string imageFileName(std::string_view name, std::string_view tag, std::string_view density);

// The file to load for `name` drawn at width x height, `density` being ""
// or "@2x". The nearest shape's file at that density if it exists; else
// what the plain name gives: its density variant if it exists, else the
// plain file. A shape missing at this density falls back to the plain
// files, never to the same shape at the other density: every image has
// its plain files at both densities.
std::string chooseImageFile(const std::string& name, const std::string& density, double width, double height,
                            const std::function<bool(const std::string&)>& exists,
                            std::span<const ImageShape> shapes = kImageShapes);

}  // namespace engine
