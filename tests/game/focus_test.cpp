// The keyboard's focus ring on the game's real screens: Tab and Shift+Tab
// step over what a tap could press, in reading order; Enter and Space press
// the button under the ring; the ring is drawn round it, above everything.
#include <gtest/gtest.h>

#include "engine/input/Keys.hpp"
#include "game/data/QuestionBank.hpp"
#include "game/questions/Reward.hpp"
#include "support/TestGame.hpp"

using engine::Key;
using testing_support::TestGame;

namespace {

struct Focused : TestGame {
    Focused() { start(); }
    // One frame passes between down and up, so whatever the engine does per frame runs while the
    // key is held.
    void press(Key k) {
        engine.keyDown(k);
        wait(1000.0 / 30);
        engine.keyUp(k);
    }
    // The focused button's name, its image for the unnamed share buttons.
    std::string on() const {
        // With no ring the lookup gives null and the name is "", which the tests below use to say
        // that nothing has focus.
        const engine::Node* n = engine.stage.find(engine.focus.focused());
        return !n ? "" : n->name.empty() ? n->image : n->name;
    }
    // Records the name after each press, not before the first: two Tabs on a fresh title give
    // "start", "email.png".
    std::vector<std::string> tabs(Key k, int n) {
        std::vector<std::string> out;
        for (int i = 0; i < n; ++i) {
            press(k);
            out.push_back(on());
        }
        return out;
    }
    const engine::Node* ring() const { return node("focusRing"); }
};

}  // namespace

TEST(Focus, TabAndShiftTabStepInReadingOrderAndWrap) {
    Focused t;
    EXPECT_FALSE(t.ring()) << "no ring until Tab";
    EXPECT_EQ(t.tabs(Key::Tab, 4), (std::vector<std::string>{"start", "email.png", "text.png", "start"}));
    t.press(Key::Enter);  // Start, under the ring
    t.wait(300);
    ASSERT_EQ(t.engine.scenes.current(), "ques1");
    EXPECT_FALSE(t.ring()) << "the change of screen took it away";
    // With no ring yet, Shift+Tab begins at the last button. The ring then stands on remove, so
    // the six Tabs below pass hint and wrap to answer1.
    EXPECT_EQ(t.tabs(Key::BackTab, 2), (std::vector<std::string>{"hint", "remove"}));
    EXPECT_EQ(t.tabs(Key::Tab, 6),
              (std::vector<std::string>{"hint", "answer1", "answer2", "answer3", "answer4", "skip"}));
}

TEST(Focus, TheRingSurroundsItsButtonAboveAllAndFollowsIt) {
    Focused t;
    t.press(Key::Tab);
    const engine::Node* ring = t.ring();
    ASSERT_TRUE(ring);
    const auto& overlay = t.engine.stage.find(t.engine.stage.overlayLayer())->children;
    EXPECT_EQ(overlay.back(), ring->self) << "above every scene";
    // The box round all the ring's sides. Nodes are placed by their centres, so each edge lies
    // half a size away. Scales are not read: growth has to show in the sides' own positions and
    // sizes. The ring is looked up on each call.
    auto bounds = [&] {
        double l = 1e9, r = -1e9, top = 1e9, b = -1e9;
        for (engine::Handle side : t.ring()->children) {
            const engine::Node* n = t.engine.stage.find(side);
            l = std::min(l, n->x - n->width / 2);
            r = std::max(r, n->x + n->width / 2);
            top = std::min(top, n->y - n->height / 2);
            b = std::max(b, n->y + n->height / 2);
        }
        return testing_support::Rect{(l + r) / 2, (top + b) / 2, r - l, b - top};
    };
    // A copy of the resting place, so that it still holds the old width after the button has
    // grown.
    const auto start = *t.place("start");
    const auto around = bounds();
    EXPECT_DOUBLE_EQ(around.x, start.x);
    EXPECT_DOUBLE_EQ(around.y, start.y);
    EXPECT_DOUBLE_EQ(around.width, start.width + 20) << "two bands of 5 on each side";
    EXPECT_DOUBLE_EQ(around.height, start.height + 20);
    // Start grows as the key goes down; the ring grows with it.
    t.engine.keyDown(Key::Space);
    // Only the button's part is scaled, the bands keep their 5: a button 400 wide has a ring 420
    // wide at rest and 400 * 1.2 + 20 = 500 while pressed.
    EXPECT_DOUBLE_EQ(bounds().width, start.width * 1.2 + 20);
    t.engine.keyUp(Key::Space);
    EXPECT_FALSE(t.ring()) << "gone with the fade";
}

TEST(Focus, EnterAndSpacePressTheFocusedButtonNotTheMainOne) {
    Focused t;
    t.tabs(Key::Tab, 2);
    ASSERT_EQ(t.on(), "email.png");
    t.press(Key::Enter);
    EXPECT_EQ(t.events("mail").size(), 1u) << "Mail, under the ring";
    // Enter without a ring would press Start on this screen and begin a transition.
    EXPECT_FALSE(t.engine.scenes.transition()) << "not Start";

    t.engine.scenes.gotoScene("ques1");
    const auto& r = kavessa::questionRecord(1);
    // The answer after the right one, with 4 going round to 1: 2 gives 3, 4 gives 1. It stays
    // within 1 to 4 and is never the right one. It is also the number of Tabs needed, as answer1
    // is the first stop.
    const int wrong = r.correctAnswer % 4 + 1;
    t.tabs(Key::Tab, wrong);
    ASSERT_EQ(t.on(), "answer" + std::to_string(wrong));
    t.press(Key::Space);
    EXPECT_TRUE(t.game->question.shade) << "the wrong answer, pressed";
    EXPECT_EQ(t.on(), "") << "the answers take no touch now";
    // Tab passes over the four disabled answers, so skip is the first stop; two more Tabs reach
    // remove and then hint.
    EXPECT_EQ(t.tabs(Key::Tab, 1), std::vector<std::string>{"skip"});
    // Enter too, on Hint: a question has no main button of its own.
    t.press(Key::Tab);
    t.press(Key::Tab);
    ASSERT_EQ(t.on(), "hint");
    t.press(Key::Enter);
    EXPECT_EQ(t.game->state.Hints, 9);
}

TEST(Focus, ADialogHoldsTheRingToItsOwnButtons) {
    Focused t;
    t.engine.scenes.gotoScene("ques1");
    // With no skips left, pressing Skip opens the dialog instead of leaving the question.
    t.game->state.Skips = 0;
    // Backwards from the end: hint, remove, skip.
    t.tabs(Key::BackTab, 3);
    ASSERT_EQ(t.on(), "skip");
    t.press(Key::Enter);
    ASSERT_TRUE(t.game->reward_t->isOpen());
    EXPECT_EQ(t.on(), "") << "Skip lies under the dialog";
    EXPECT_EQ(t.tabs(Key::Tab, 3), (std::vector<std::string>{"play", "cancel", "play"}));
    const auto& overlay = t.engine.stage.find(t.engine.stage.overlayLayer())->children;
    // The dialog opened after the ring was first drawn, so being last in the overlay has to be
    // true again for the ring shown now.
    EXPECT_EQ(overlay.back(), t.ring()->self) << "above the dialog";
    // From play, the first of two buttons, a step back wraps to cancel.
    t.press(Key::BackTab);
    t.press(Key::Space);  // Cancel
    EXPECT_FALSE(t.game->reward_t->isOpen());
    // Cancel refills nothing.
    EXPECT_EQ(t.game->state.Skips, 0);
}
