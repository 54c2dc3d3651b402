// The page's accessible mirror on the real screens: what the page is given
// to build, what its live region says and where focus goes, pressed only
// through the ids it hands out.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/web/Mirror.hpp"
#include "game/data/QuestionBank.hpp"
#include "game/questions/Reward.hpp"
#include "support/TestGame.hpp"

using nlohmann::json;
using testing_support::TestGame;

namespace {

// Stands in for the page: it keeps the last update it was sent and knows buttons only from there.
struct Mirrored : TestGame {
    Mirrored() { start(); }
    // The page's next update, or null when there is none.
    json next() {
        // An empty result leaves last as it was, since the page still shows the earlier update and
        // may press the ids in it.
        auto s = mirror.update(engine, map);
        if (s) last = json::parse(*s);
        return s ? last : json();
    }
    // Looks the name up in the last update, not on the stage. After a change of screen or of a
    // count, next() has to be called first, or the old names and ids are used.
    void press(const std::string& name) {
        for (const auto& b : last["buttons"]) {
            if (b["name"] == name) {
                engine::Mirror::press(engine, b["id"]);
                return;
            }
        }
        ADD_FAILURE() << "no button \"" << name << "\" in " << last.dump();
    }
    // Remembers between calls what was sent, so one mirror has to serve the whole test.
    engine::Mirror mirror;
    // An offset and a scale. Start lies at 200, 940 and is 400 by 120, so it comes out at 10 + 200
    // * 0.5 = 110 and 20 + 940 * 0.5 = 490, 200 by 60.
    engine::OutputMap map{10, 20, 0.5};
    json last;
};

// The announcements as an array, so that a comparison checks their number and order as well as
// their words.
json said(std::initializer_list<std::string> lines) { return json(std::vector<std::string>(lines)); }

}  // namespace

TEST(Mirror, SaysWhatHappenedAndMovesFocusAsScreensChange) {
    Mirrored t;
    json m = t.next();
    EXPECT_EQ(m["focus"], "screen");
    EXPECT_EQ(m["announce"], json::array()) << "nothing has happened yet";
    EXPECT_EQ(m["texts"][0]["text"], "Kavessa Trivia");
    EXPECT_EQ(m["texts"][0]["heading"], true);
    EXPECT_EQ(m["buttons"][0]["name"], "Start");
    EXPECT_EQ(m["buttons"][0]["rect"], json({110, 490, 200, 60})) << "where Start is drawn, in output pixels";
    EXPECT_TRUE(t.next().is_null()) << "nothing new: nothing sent";
    // Only the layout changes here: the rectangles have to be sent again, but without moving focus
    // or announcing anything.
    t.map = {0, 0, 1};
    m = t.next();
    EXPECT_EQ(m["buttons"][0]["rect"], json({200, 940, 400, 120})) << "laid out anew: every element moves";
    EXPECT_EQ(m["focus"], "");
    EXPECT_EQ(m["announce"], json::array());
    EXPECT_EQ(m["ring"], "");
    // Tab moves the game's ring, and the page's focus is to follow it.
    t.engine.keyDown(engine::Key::Tab);
    t.engine.keyUp(engine::Key::Tab);
    // The first Tab put the ring on Start, the second takes it to Mail, which is buttons[1].
    t.engine.keyDown(engine::Key::Tab);
    t.engine.keyUp(engine::Key::Tab);
    m = t.next();
    EXPECT_EQ(m["ring"], m["buttons"][1]["id"]) << "on Mail";

    t.press("Start");
    m = t.next();
    EXPECT_EQ(m["buttons"], json::array()) << "nothing during the fade";
    EXPECT_EQ(m["focus"], "");
    t.wait(300);
    m = t.next();
    EXPECT_EQ(m["focus"], "screen");
    EXPECT_EQ(m["announce"], said({"Question 1 of 50"}));

    const auto& q = kavessa::questionRecord(1);
    // Indexes from 0 here: the wrong answer is the first, or the second when the first is right.
    const std::string wrong(q.answers[q.correctAnswer == 1 ? 1 : 0]), right(q.answers[q.correctAnswer - 1]);
    t.press(wrong);
    m = t.next();
    EXPECT_EQ(m["announce"], said({"Incorrect Answer!"}));
    EXPECT_EQ(m["focus"], "") << "focus stays on the answer pressed";
    EXPECT_EQ(m["buttons"][0]["disabled"], true);

    t.press("Hint, 10 left");
    m = t.next();
    // Both lines come from one press, the hint before the new count.
    EXPECT_EQ(m["announce"], said({std::string(q.hintText), "9 hints left"}));

    t.press(right);
    m = t.next();
    EXPECT_EQ(m["focus"], "screen");
    ASSERT_EQ(m["announce"].size(), 1u);
    EXPECT_EQ(m["announce"][0], m["texts"][0]["text"]) << "the praise line";
    EXPECT_EQ(m["buttons"][0]["name"], "Next");
    // The button is listed though disabled, so its id does reach the engine, and the refusal is
    // the engine's.
    t.press("Next");
    EXPECT_EQ(t.engine.scenes.current(), "next") << "Next takes no press while it slides in";
    t.wait(2100);
    EXPECT_EQ(t.next()["buttons"][0]["disabled"], false);
    t.press("Next");
    t.wait(600);
    EXPECT_EQ(t.next()["announce"], said({"Question 2 of 50"}));

    // The out-of-lifelines dialog: focus to its first button, then back.
    t.game->state.Hints = 0;
    // The update after the jump is needed: without it, press would search question 2's buttons,
    // where no "Hint, 0 left" is listed.
    t.engine.scenes.gotoScene("ques3");
    t.next();
    t.press("Hint, 0 left");
    m = t.next();
    EXPECT_EQ(m["focus"], "dialog");
    EXPECT_EQ(m["dialog"], true);
    EXPECT_EQ(m["announce"], said({"You are down to Zero!  Start Again?..."}));
    ASSERT_EQ(m["buttons"].size(), 2u);
    EXPECT_EQ(m["buttons"][0]["name"], "Play");
    t.press("Cancel");
    m = t.next();
    // The page is told to go back to where focus was before the dialog, not to the top of the
    // screen.
    EXPECT_EQ(m["focus"], "back");
    EXPECT_EQ(m["buttons"].size(), 7u);
}

TEST(Mirror, AnIdOfAGoneOrForeignObjectPressesNothing) {
    Mirrored t;
    t.next();
    const std::string start = t.last["buttons"][0]["id"];
    // Empty, without a dot, with a part that is no number, with a number too large for 32 bits,
    // and one of the right form that matches no button. A press that got through would show as a
    // click among the sound events.
    for (const char* bad : {"", "x", "1", "1.x", "99999999999.1", "4.99"}) {
        engine::Mirror::press(t.engine, bad);
        EXPECT_EQ(t.events("sound").size(), 0u) << bad;
    }
    engine::Mirror::press(t.engine, start);
    t.wait(300);
    ASSERT_EQ(t.engine.scenes.current(), "ques1");
    // Start's own click is already counted, so the stale id is checked against this number and not
    // against zero.
    const auto sounds = t.events("sound").size();
    engine::Mirror::press(t.engine, start);  // its button is gone with the title
    EXPECT_EQ(t.events("sound").size(), sounds);
}
