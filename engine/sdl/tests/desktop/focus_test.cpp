// The keyboard's focus ring in the game's window on a real X server, with
// real key presses (xdotool): Tab and Shift+Tab move it, Enter and Space
// press the button under it, and the server shows it drawn round that
// button, white inside black.

#include <gtest/gtest.h>

#include "Desktop.hpp"
#include "game/data/QuestionBank.hpp"

using namespace desktop;

namespace {

struct Focus : Desktop {
    std::string focused() {
        const engine::Node* n = eng.stage.find(eng.focus.focused());
        return !n ? "" : n->name.empty() ? n->image : n->name;
    }
    // The pixels the server shows half a band outside the button's left
    // edge, at its middle: the inner band's and the outer one's.
    std::pair<std::uint32_t, std::uint32_t> bands(const std::string& file) {
        const auto* b = eng.stage.find(eng.focus.focused());
        const auto place = eng.stage.placement(eng.focus.focused());
        const Grab g = grab(window, dir / file);
        if (!b || g.w == 0) return {};
        const double unit = static_cast<double>(g.w) / session->display.area.width;
        const double left = place.x - b->width * std::abs(place.scaleX) / 2;
        const int y = static_cast<int>(place.y * unit);
        return {g.at(static_cast<int>((left - 2.5) * unit), y), g.at(static_cast<int>((left - 7.5) * unit), y)};
    }
    // Once the window has drawn it: white inside, black outside.
    bool ringShown(const std::string& file) {
        const std::pair<std::uint32_t, std::uint32_t> want{0xFFFFFF, 0x000000};
        std::pair<std::uint32_t, std::uint32_t> seen;
        const bool shown = until([&] { return (seen = bands(file)) == want; }, 3000);
        if (!shown) ADD_FAILURE() << std::hex << "the server shows " << seen.first << " and " << seen.second;
        return shown;
    }
};

}  // namespace

TEST_F(Focus, TabShiftTabEnterAndSpaceMoveTheRingAndPressUnderItInTheWindow) {
    open();
    press("Tab");
    ASSERT_TRUE(until([&] { return focused() == "start"; })) << focused();
    EXPECT_TRUE(ringShown("title.xwd"));
    look("focus-title");
    press("Tab");
    press("Tab");
    EXPECT_EQ(focused(), "text.png");
    press("shift+Tab");
    press("shift+Tab");
    EXPECT_EQ(focused(), "start");
    press("Return");  // Start, under the ring
    ASSERT_TRUE(until([&] { return on("ques1"); })) << scene();
    EXPECT_EQ(focused(), "") << "the change of screen took the ring away";

    // Shift+Tab from nothing: the last button, Hint; Space uses it.
    press("shift+Tab");
    EXPECT_EQ(focused(), "hint");
    EXPECT_TRUE(ringShown("hint.xwd"));
    look("focus-hint");
    press("space");
    EXPECT_TRUE(until([&] { return state().Hints == 9; }));
    // Round again to the right answer, and Enter: the success screen.
    const int right = kavessa::questionRecord(1).correctAnswer;
    while (focused() != "answer" + std::to_string(right) && !HasFailure()) {
        const std::string was = focused();
        press("Tab");
        ASSERT_NE(focused(), was);
    }
    press("Return");
    EXPECT_TRUE(until([&] { return on("next"); })) << scene();
}
