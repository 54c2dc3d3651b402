#pragma once
// Keyboard focus: Tab and Shift+Tab step a ring over the buttons a tap
// could press now, in reading order (accessibleView: the same list the
// screen-reader mirror offers), and Enter or Space press the one it is on
// (Engine::keyDown). The ring is the stage's own: a group above every
// scene and dialog, made at the first Tab, so a player who never presses
// Tab sees every frame as before.

#include "engine/display/Stage.hpp"

namespace engine {

class Focus {
public:
    // Steps forward (+1) or back (-1) over the buttons that take a touch
    // now, wrapping round; from none, to the first or the last.
    void step(Stage& stage, bool changing, int direction);
    // The button the ring is on, or empty.
    [[nodiscard]] Handle focused() const { return button_; }
    // Keeps the ring round its button as it moves or grows and above what
    // opens later; takes it away once the button cannot take a touch
    // (gone, disabled, under a dialog, during a change of scene).
    void follow(Stage& stage, bool changing);

private:
    void place(Stage& stage);
    Handle button_, ring_;
    double x_ = 0, y_ = 0, w_ = 0, h_ = 0;  // where the ring was drawn last
};

}  // namespace engine
