#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/display/Handle.hpp"

namespace engine {

enum class NodeType { Group, Image, Button, Text, Rect };
enum class Phase { Began, Moved, Ended, Cancelled };
enum class Align { Left, Center, Right };
enum class Filter { Nearest, Linear };
// How a screen reader or a focus ring takes an object (engine/input/Accessible.hpp).
enum class Reading {
    Auto,     // a button is a button, a text is read, an image only when it has a label
    Heading,  // the screen's heading
    Status,   // not read in place, only said when it changes (a count under its button)
};

struct Color {
    double r = 1, g = 1, b = 1;
    friend bool operator==(const Color&, const Color&) = default;
};

using TouchHandler = std::function<void(Phase)>;

// One display object. Positions are the centre, in the parent's units.
// Fields that do not apply to a type keep their defaults.
struct Node {
    NodeType type = NodeType::Group;
    std::string name;
    double x = 0, y = 0, width = 0, height = 0;
    double scaleX = 1, scaleY = 1;
    double opacity = 1;
    bool visible = true;
    std::optional<Color> tint;

    Handle self, parent;
    std::vector<Handle> children;  // groups only, bottom to top

    // Images and buttons.
    std::string image;  // name asked for
    std::string file;   // file loaded (with the density suffix when it exists)
    Filter magFilter = Filter::Nearest, minFilter = Filter::Linear;
    bool enabled = true;
    TouchHandler onTouch;

    // Text.
    std::string text, font;
    double size = 0;
    Color color{1, 1, 1};
    std::optional<double> wrap;
    Align align = Align::Center;
    std::vector<std::string> lines;  // as the measurer broke it
    // With plates on (Stage::setTextPlates), an opaque rectangle of the
    // stage's own behind the text: drawn just before it with its placement,
    // removed with it, never in a group of its own.
    Handle plate;

    // Rounded rectangles.
    double radius = 0;
    Color fill{1, 1, 1};

    // Groups.
    std::string scene;   // set on a scene's view
    bool modal = false;  // while shown, touches reach only buttons inside it

    // What the picture cannot say, set by the scene; changes nothing drawn.
    std::string label;  // a button's name, an image's words, a text's spoken form
    Handle labelledBy;  // a button named by the text laid over it (that text is not read apart)
    Reading reading = Reading::Auto;

    // Bumped on every change that alters how the object looks, so a backend
    // can keep a rendered text until it really changes.
    std::uint64_t revision = 0;
};

}  // namespace engine
