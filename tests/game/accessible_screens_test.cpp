/*
 * Plays the game by nothing but the names and texts that engine::accessibleView reports, and
 * compares them word for word. Reader turns that view into lists of strings, marking disabled
 * buttons and headings with a suffix, and presses a button by looking its name up in the same
 * view. The view is taken afresh on each call, so a list shows the stage as it is at that moment,
 * and the tests have to wait out fades and slides before they read the next screen.
 */
#include <gtest/gtest.h>

#include "engine/input/Accessible.hpp"
#include "game/data/QuestionBank.hpp"
#include "game/next/Praise.hpp"
#include "game/questions/Reward.hpp"
#include "support/TestGame.hpp"

using testing_support::TestGame;
using Strings = std::vector<std::string>;

namespace {

// The game as a screen reader has it: only the accessible view, pressed
// by the names it gives.
struct Reader : TestGame {
    Reader() { start(); }
    // The changing flag goes in beside the stage because the stage alone does not tell of a fade;
    // the first test expects no buttons while one runs.
    engine::AccessibleView view() const { return engine::accessibleView(engine.stage, engine.scenes.changing()); }
    Strings buttons() const {
        Strings out;
        // The loop binds to a member of the temporary that view() returns, which keeps the whole
        // view alive until the loop ends.
        for (const auto& b : view().buttons) out.push_back(b.name + (b.disabled ? " (disabled)" : ""));
        return out;
    }
    Strings texts() const {
        Strings out;
        for (const auto& t : view().texts) out.push_back(t.text + (t.heading ? " (heading)" : ""));
        return out;
    }
    Strings statuses() const {
        Strings out;
        for (const auto& t : view().statuses) out.push_back(t.text);
        return out;
    }
    // Takes the first button of exactly this name, counts included, so "Hint, 10 left" is no
    // longer found once a hint is spent. It does not look at the disabled flag: the press goes to
    // the engine, which has to refuse it. The button is held for one frame at 30 a second, about
    // 33 ms.
    void press(const std::string& name) {
        for (const auto& b : view().buttons) {
            if (b.name != name) continue;
            engine.pressDown(b.button);
            wait(1000.0 / 30);
            engine.pressUp();
            return;
        }
        ADD_FAILURE() << "no button \"" << name << "\"";
    }
    // Answers count from 1 and the array from 0, so answer(1) reads answers[0]. The record is
    // fixed to question 1; other questions need their own lookup.
    std::string answer(int k) const { return std::string(kavessa::questionRecord(1).answers[k - 1]); }
};

}  // namespace

TEST(AccessibleScreens, TitleQuestionSuccessAndNextReadAndPressed) {
    Reader t;
    EXPECT_EQ(t.texts(), (Strings{"Kavessa Trivia (heading)"}));
    EXPECT_EQ(t.buttons(), (Strings{"Start", "Mail", "Text message"}));
    t.press("Mail");
    EXPECT_EQ(t.events("mail").size(), 1u);

    t.press("Start");
    EXPECT_TRUE(t.view().buttons.empty()) << "nothing during the fade";
    t.wait(300);
    const auto& q = kavessa::questionRecord(1);
    EXPECT_EQ(t.texts(), (Strings{"Question 1 of 50", std::string(q.prompt) + " (heading)"}));
    EXPECT_EQ(t.buttons(), (Strings{t.answer(1), t.answer(2), t.answer(3), t.answer(4), "Skip, 10 left",
                                    "Remove, 10 left", "Hint, 10 left"}));
    EXPECT_EQ(t.statuses(), (Strings{"10 skips left", "10 removes left", "10 hints left"}));

    // Answer 1 unless that is the right one, then answer 2.
    const int wrong = q.correctAnswer == 1 ? 2 : 1;
    t.press(t.answer(wrong));
    Strings frozen;
    for (int k = 1; k <= 4; ++k) frozen.push_back(t.answer(k) + " (disabled)");
    for (const char* l : {"Skip, 10 left", "Remove, 10 left", "Hint, 10 left"}) frozen.push_back(l);
    EXPECT_EQ(t.buttons(), frozen) << "the answers under the panel are disabled, the lifelines live";
    EXPECT_EQ(t.texts().back(), "Incorrect Answer!");
    t.press(t.answer(q.correctAnswer));
    EXPECT_EQ(t.engine.scenes.current(), "ques1") << "a disabled answer takes no press";

    // The hint also clears the wrong answer: the "Incorrect Answer!" line goes, the four answers
    // lose their disabled mark, and Hint itself leaves the list.
    t.press("Hint, 10 left");
    EXPECT_EQ(t.game->state.Hints, 9);
    EXPECT_EQ(t.statuses(), (Strings{"10 skips left", "10 removes left", "9 hints left"}));
    EXPECT_EQ(t.texts(), (Strings{"Question 1 of 50", std::string(q.prompt) + " (heading)", std::string(q.hintText)}));
    EXPECT_EQ(t.buttons(),
              (Strings{t.answer(1), t.answer(2), t.answer(3), t.answer(4), "Skip, 10 left", "Remove, 10 left"}));

    t.press(t.answer(q.correctAnswer));
    EXPECT_EQ(t.engine.scenes.current(), "next");
    ASSERT_EQ(t.texts().size(), 1u);
    // Any row of the praise table will do, so the test does not depend on which one the game
    // picks.
    bool praise = false;
    for (const auto& row : kavessa::kPraise) praise |= t.texts()[0] == row.text;
    EXPECT_TRUE(praise) << t.texts()[0];
    EXPECT_EQ(t.buttons(), (Strings{"Next (disabled)"}));
    t.wait(2100);
    EXPECT_EQ(t.buttons(), (Strings{"Next"}));
    t.press("Next");
    t.wait(600);
    EXPECT_EQ(t.texts()[0], "Question 2 of 50");
}

TEST(AccessibleScreens, DialogsOfferOnlyTheirOwnTextAndButtons) {
    Reader t;
    // Set before the scene is entered, so that the button's name already reads "Skip, 0 left" when
    // press looks for it.
    t.game->state.Skips = 0;
    t.engine.scenes.gotoScene("ques7");
    t.press("Skip, 0 left");
    EXPECT_EQ(t.texts(), (Strings{"You are down to Zero!  Start Again?..."}));
    EXPECT_EQ(t.buttons(), (Strings{"Play", "Cancel"}));
    EXPECT_TRUE(t.statuses().empty());
    t.press("Cancel");
    EXPECT_FALSE(t.game->reward_t->isOpen());
    // Four answers and three lifelines are back once the dialog has closed.
    EXPECT_EQ(t.buttons().size(), 7u);

    t.engine.scenes.gotoScene("ques50");
    t.press(std::string(kavessa::questionRecord(50).answers[kavessa::questionRecord(50).correctAnswer - 1]));
    t.wait(2100);
    t.press("Next");
    ASSERT_EQ(t.texts().size(), 1u);
    // A search for the last match that may start no later than position 0 is a test for how the
    // text begins; the rest of it is left open.
    EXPECT_EQ(t.texts()[0].rfind("Thank you for playing.", 0), 0u);
    EXPECT_EQ(t.buttons(), (Strings{"Yes", "No"}));
    t.press("No");
    t.wait(600);
    EXPECT_EQ(t.engine.scenes.current(), "ques1");
}
