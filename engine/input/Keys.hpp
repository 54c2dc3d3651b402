#pragma once
// Keyboard play: which key presses which button. This is the one place the
// keys are listed; the screens know nothing of them. A key acts as a touch
// on the button it finds (see Engine::keyDown), so every touch rule holds
// for keys too.

#include <optional>
#include <span>
#include <string_view>

#include "engine/display/Stage.hpp"

namespace engine {

// The keys the game listens to, in the platform's own words: a backend maps
// its key codes to these and hands nothing else in.
enum class Key {
    Digit1,
    Digit2,
    Digit3,
    Digit4,  // the main row
    Pad1,
    Pad2,
    Pad3,
    Pad4,  // the numeric keypad
    S,
    R,
    H,
    M,
    T,
    Enter,
    PadEnter,
    Space,
    Escape,
    Tab,
    BackTab,  // Shift+Tab
};

// A button as a key looks for it: by its name, or, for a button that has
// none (the title's share buttons), by its image. scene is the start of the
// name of the scene whose view holds it ("ques" for every question), or
// empty for a button anywhere, dialogs above the scenes included.
struct ButtonRef {
    std::string_view scene;
    std::string_view name;
    std::string_view image = {};
};

struct KeyBinding {
    Key key;
    std::string_view keyName;            // as the README lists it
    std::span<const ButtonRef> buttons;  // in order of preference
};

// Every binding, in the README's order.
std::span<const KeyBinding> keyBindings();
const KeyBinding& binding(Key key);
// The key of a name from keyBindings(), e.g. "Keypad 3".
std::optional<Key> keyNamed(std::string_view name);

// The button a key would press now: of the key's buttons, the first one
// shown on the stage (the topmost of that name). Whether it can take the
// touch (enabled, not shut off by a dialog) is the touch rules' business.
Handle buttonForKey(const Stage& stage, Key key);

}  // namespace engine
