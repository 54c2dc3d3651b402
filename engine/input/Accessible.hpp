#pragma once
// What a player who cannot see the screen is offered now, made from the
// stage alone: the texts to read and the buttons a tap could press. The
// browser's screen-reader mirror and a keyboard focus ring both use it, so
// both offer exactly what a tap could reach. What a picture cannot say
// comes from the labels the scenes set (Node::label, labelledBy, reading).

#include <string>
#include <vector>

#include "engine/display/Stage.hpp"

namespace engine {

struct ReadableText {
    Handle node;
    std::string text;  // the node's label when the scene gave one, else its text
    bool heading = false;
    friend bool operator==(const ReadableText&, const ReadableText&) = default;
};

struct PressableButton {
    Handle button;
    std::string name;       // its label, else the text laid over it, else its image's name
    bool disabled = false;  // shown, but a tap on it does nothing now
    friend bool operator==(const PressableButton&, const PressableButton&) = default;
};

struct AccessibleView {
    // Texts, and images with a label, in the order drawn (bottom to top);
    // a text that names a button is in the button's name instead.
    std::vector<ReadableText> texts;
    // Buttons in reading order, which is the order drawn: the answers top
    // to bottom, then Skip, Remove, Hint; a dialog's buttons top to bottom.
    std::vector<PressableButton> buttons;
    // Texts read only when they change, such as a count under its button.
    std::vector<ReadableText> statuses;
    // A dialog (a modal group) is open: the lists hold only what is in it.
    bool dialog = false;
    friend bool operator==(const AccessibleView&, const AccessibleView&) = default;
};

// Only what is drawn (shown, opacity above zero) counts; while a modal
// group is shown only what is inside the topmost one; and nothing at all
// while `changing` (a change of scene, during which no touch is taken).
// A disabled button is listed, marked disabled.
AccessibleView accessibleView(const Stage& stage, bool changing);

}  // namespace engine
