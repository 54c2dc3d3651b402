#include "engine/input/Keys.hpp"

#include <array>

namespace engine {

namespace {

// The success screen's continue button is also named "answer1", so the
// answers are looked for on the question screens only.
constexpr ButtonRef kAnswer1[] = {{"ques", "answer1"}};
constexpr ButtonRef kAnswer2[] = {{"ques", "answer2"}};
constexpr ButtonRef kAnswer3[] = {{"ques", "answer3"}};
constexpr ButtonRef kAnswer4[] = {{"ques", "answer4"}};
constexpr ButtonRef kSkip[] = {{"ques", "skip"}};
constexpr ButtonRef kRemove[] = {{"ques", "remove"}};
constexpr ButtonRef kHint[] = {{"ques", "hint"}};
constexpr ButtonRef kMail[] = {{"start", "", "email.png"}};
constexpr ButtonRef kText[] = {{"start", "", "text.png"}};
// A dialog's button first: while one is open nothing under it takes a touch.
constexpr ButtonRef kMain[] = {{"", "play"}, {"", "yes"}, {"start", "start"}, {"next", "answer1"}};
constexpr ButtonRef kBack[] = {{"", "cancel"}, {"", "no"}};

constexpr std::array kBindings{
    KeyBinding{Key::Digit1, "1", kAnswer1},
    KeyBinding{Key::Digit2, "2", kAnswer2},
    KeyBinding{Key::Digit3, "3", kAnswer3},
    KeyBinding{Key::Digit4, "4", kAnswer4},
    KeyBinding{Key::Pad1, "Keypad 1", kAnswer1},
    KeyBinding{Key::Pad2, "Keypad 2", kAnswer2},
    KeyBinding{Key::Pad3, "Keypad 3", kAnswer3},
    KeyBinding{Key::Pad4, "Keypad 4", kAnswer4},
    KeyBinding{Key::S, "S", kSkip},
    KeyBinding{Key::R, "R", kRemove},
    KeyBinding{Key::H, "H", kHint},
    KeyBinding{Key::M, "M", kMail},
    KeyBinding{Key::T, "T", kText},
    KeyBinding{Key::Enter, "Enter", kMain},
    KeyBinding{Key::PadEnter, "Keypad Enter", kMain},
    KeyBinding{Key::Space, "Space", kMain},
    KeyBinding{Key::Escape, "Escape", kBack},
    // The focus ring's (Engine::keyDown): the next button and the one before.
    KeyBinding{Key::Tab, "Tab", {}},
    KeyBinding{Key::BackTab, "Shift+Tab", {}},
};

// Indexed by the key itself, so binding() is a lookup, not a search.
constexpr bool inKeyOrder() {
    for (std::size_t i = 0; i < kBindings.size(); ++i)
        if (static_cast<std::size_t>(kBindings[i].key) != i) return false;
    return true;
}
static_assert(inKeyOrder(), "one binding per key, in the order of Key");

std::string_view sceneOf(const Stage& stage, const Node& n) {
    // Starts at the node itself, so the nearest scene name wins. The view points into that node
    // and must be used before the next collect().
    for (const Node* p = &n; p; p = stage.find(p->parent)) {
        if (!p->scene.empty()) return p->scene;
    }
    return {};
}

}  // namespace

std::span<const KeyBinding> keyBindings() { return kBindings; }

const KeyBinding& binding(Key key) { return kBindings[static_cast<std::size_t>(key)]; }

std::optional<Key> keyNamed(std::string_view name) {
    for (const KeyBinding& b : kBindings) {
        // The match is exact, so "enter" does not find "Enter".
        if (b.keyName == name) return b.key;
    }
    return std::nullopt;
}

Handle buttonForKey(const Stage& stage, Key key) {
    // With a dialog's "yes" drawn over the start screen, Enter finds no "play", returns "yes" and
    // never tries "start".
    for (const ButtonRef& ref : binding(key).buttons) {
        Handle found;
        stage.draw([&](const Node& n, const Placement&) {
            // An empty ref.image accepts any image, but an empty ref.name accepts only a button
            // without a name. The scene is compared by prefix, so "ques" also covers longer names
            // that begin with it. The last match is kept, which is the topmost.
            if (n.type == NodeType::Button && n.name == ref.name && (ref.image.empty() || n.image == ref.image) &&
                sceneOf(stage, n).starts_with(ref.scene))
                found = n.self;
        });
        if (found) return found;
    }
    return {};
}

}  // namespace engine
