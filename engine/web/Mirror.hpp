#pragma once
// The page's accessible mirror of the stage: what web/mirror.js makes
// into real buttons, texts, a heading and a live region, so a screen
// reader plays the game. Made from accessibleView() alone, so it offers
// exactly what a tap could reach; needs no browser, so it is tested on the
// desktop and a phone build could feed its own accessibility API from it.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/Engine.hpp"
#include "engine/input/Accessible.hpp"

namespace engine {

// Where the content area is drawn on the output: a content point (x, y)
// is at pixel (x * scale + left, y * scale + top).
struct OutputMap {
    double left = 0, top = 0, scale = 1;
    friend bool operator==(const OutputMap&, const OutputMap&) = default;
};

class Mirror {
public:
    // The mirror as JSON when what a screen reader is offered, or where it
    // is drawn, changed since the last call, else nothing:
    //   {"texts":   [{"id", "text", "heading", "rect": [left, top, w, h]}],
    //    "buttons": [{"id", "name", "disabled", "rect"}],   reading order
    //    "dialog":  true while a dialog is open,
    //    "announce": [what just happened, for the live region],
    //    "focus":   "screen" (a new screen: its heading, else its first button),
    //               "dialog" (one opened: its first button),
    //               "back" (it closed: where focus was before), or "",
    //    "ring":    the id of the button the game's focus ring is on, or ""}
    // Rects are in output pixels, placed by `map`. An id stands for one
    // object as long as it lives ("index.generation"), so the page keeps its
    // element, and focus.
    std::optional<std::string> update(const Engine& e, const OutputMap& map);

    // Presses the button of a mirror id, down and up, under the rules of
    // keys (Engine::pressDown): a gone or disabled button does nothing.
    static void press(Engine& e, const std::string& id);

private:
    bool looked_ = false;
    bool stale_ = false;  // the stage changed since it was last looked at
    Ticks lookedAt_ = 0;
    std::uint64_t version_ = 0;
    bool changing_ = false;
    OutputMap map_;
    Handle ring_;
    AccessibleView view_;
    std::string scene_;  // of the last view that showed anything
};

}  // namespace engine
