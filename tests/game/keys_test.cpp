#include <gtest/gtest.h>

#include <array>

#include "engine/input/Keys.hpp"
#include "game/data/QuestionBank.hpp"
#include "game/next/EndDialog.hpp"
#include "game/questions/Reward.hpp"
#include "support/TestGame.hpp"

using engine::Key;
using testing_support::TestGame;

namespace {

// A started game with helpers for keys. rec is null until onQuestion() or the test itself sets it,
// and wrong() reads through it, so set it first.
struct KeyGame : TestGame {
    explicit KeyGame(double w = 800, double h = 1200) : TestGame(w, h) { start(); }
    void down(Key k) { engine.keyDown(k); }
    void up(Key k) { engine.keyUp(k); }
    // Down, one frame, up: a key's tap.
    void press(Key k) {
        down(k);
        // Each press moves the game's clock on by about 33.3 ms, which counts towards the slides
        // and fades that tests time.
        wait(1000.0 / 30);
        up(k);
    }
    void onQuestion(int n) {
        engine.scenes.gotoScene("ques" + std::to_string(n));
        // Keeps rec in step with the scene; a test that reaches a question by playing has to set
        // rec itself.
        rec = &kavessa::questionRecord(n);
    }
    std::size_t clicks() const {
        std::size_t n = 0;
        // Adds 1 for each click sound logged since the game was made. As the total never goes
        // back, tests compare it with an earlier count.
        for (const auto& e : events("sound")) n += e["name"] == "click";
        return n;
    }
    const std::string& scene() const { return engine.scenes.current(); }
    bool changing() const { return engine.scenes.changing(); }
    const engine::Node* answer(int k) const { return node("answer" + std::to_string(k)); }
    // Answer 1, or 2 when 1 is the right one.
    int wrong() const { return rec->correctAnswer == 1 ? 2 : 1; }
    const kavessa::QuestionRecord* rec = nullptr;
};

// k must be 1 to 4, as it indexes the arrays at k - 1 unchecked. pad picks the number pad over the
// digit row.
Key digit(int k, bool pad) {
    static constexpr Key row[] = {Key::Digit1, Key::Digit2, Key::Digit3, Key::Digit4};
    static constexpr Key keypad[] = {Key::Pad1, Key::Pad2, Key::Pad3, Key::Pad4};
    return (pad ? keypad : row)[k - 1];
}

}  // namespace

TEST(Keys, AWholeQuestionFromTheKeyboard) {
    struct Row {
        Key main;
        bool pad;
    };
    // One round for each key that presses the main button, with the digit row and the number pad
    // both getting a turn.
    for (const Row r : {Row{Key::Enter, false}, Row{Key::Space, true}, Row{Key::PadEnter, false}}) {
        SCOPED_TRACE(std::string(engine::binding(r.main).keyName));
        KeyGame t;
        t.down(r.main);
        EXPECT_DOUBLE_EQ(t.node("start")->scaleX, 1.2) << "Start takes the key's began";
        EXPECT_EQ(t.clicks(), 1u);
        // The key is still held: Start reacts to the press but leaves the title on release.
        EXPECT_FALSE(t.changing());
        t.up(r.main);
        ASSERT_TRUE(t.engine.scenes.transition());
        EXPECT_EQ(t.engine.scenes.transition()->to, "ques1");
        t.wait(300);

        // The question was reached through Start and not onQuestion(), so rec is still null here.
        t.rec = &kavessa::questionRecord(1);
        const int c = t.rec->correctAnswer;
        t.down(digit(c, r.pad));
        EXPECT_EQ(t.answer(c)->tint, (engine::Color{0, 1, 0}));
        EXPECT_EQ(t.scene(), "ques1") << "answers act on ended";
        t.up(digit(c, r.pad));
        EXPECT_EQ(t.scene(), "next");

        // The continue button is disabled while it slides in; 2100 ms outlasts that.
        t.wait(2100);
        t.press(r.main);
        ASSERT_TRUE(t.engine.scenes.transition());
        EXPECT_EQ(t.engine.scenes.transition()->to, "ques2");
        t.wait(600);
        EXPECT_EQ(t.scene(), "ques2");
        EXPECT_EQ(t.game->state.level, 2);
    }
}

TEST(Keys, AWrongAnswerThenEveryLifeline) {
    KeyGame t;
    t.onQuestion(7);
    // Touches the very answer that Remove takes, so the touched button is the one to vanish below.
    const int k = t.rec->removeAnswer;
    t.press(digit(k, false));
    EXPECT_EQ(t.answer(k)->tint, (engine::Color{1, 0, 0}));
    ASSERT_TRUE(t.node("shade"));
    const auto clicks = t.clicks();
    // The right answer would leave for the next screen, so staying on ques7 shows the key did
    // nothing.
    t.press(digit(t.rec->correctAnswer, false));
    EXPECT_EQ(t.clicks(), clicks) << "the answers under the panel are disabled";
    EXPECT_EQ(t.scene(), "ques7");

    t.press(Key::R);
    EXPECT_EQ(t.game->state.Removes, 9);
    EXPECT_FALSE(t.answer(k)) << "Remove took the touched answer";
    EXPECT_FALSE(t.node("shade"));
    t.press(digit(k, true));  // its key has no button any more
    EXPECT_EQ(t.scene(), "ques7");

    t.press(Key::H);
    EXPECT_EQ(t.game->state.Hints, 9);
    ASSERT_TRUE(t.node("hintText"));
    EXPECT_EQ(t.node("hintText")->text, t.rec->hintText);

    t.press(Key::S);
    EXPECT_EQ(t.game->state.Skips, 9);
    EXPECT_EQ(t.events("save").back()["box"], "skips");
    EXPECT_EQ(t.scene(), "next");
}

TEST(Keys, OutOfLifelinesDialogTakesEscapeAndEnterOnly) {
    KeyGame t;
    t.onQuestion(7);
    // With the count at zero, Skip opens the dialog and does not leave the question.
    t.game->state.Skips = 0;
    t.press(Key::S);
    ASSERT_TRUE(t.game->reward_t->isOpen());
    const auto clicks = t.clicks();
    // Play lies over answer 2's centre: a digit must press its answer or
    // nothing, never the dialog's button under that point.
    for (Key k : {Key::Digit2, Key::Pad2, Key::Digit1, Key::R, Key::H, Key::S, Key::M}) t.press(k);
    EXPECT_EQ(t.clicks(), clicks);
    EXPECT_TRUE(t.game->reward_t->isOpen());
    // R was among the keys pressed, and the count is still full.
    EXPECT_EQ(t.game->state.Removes, 10);
    EXPECT_FALSE(t.answer(2)->tint);

    t.down(Key::Escape);
    // Cancel clicks when the key goes down but closes the dialog when it comes up.
    EXPECT_EQ(t.clicks(), clicks + 1);
    EXPECT_TRUE(t.game->reward_t->isOpen()) << "Cancel closes on ended";
    t.up(Key::Escape);
    EXPECT_FALSE(t.game->reward_t->isOpen());
    EXPECT_TRUE(t.answer(1)->enabled);

    // Cancel refilled nothing, so Skips is still 0 and the dialog opens again.
    t.press(Key::S);
    ASSERT_TRUE(t.game->reward_t->isOpen());
    // Enter presses Play, which refills the count and goes back to the title.
    t.press(Key::Enter);
    EXPECT_FALSE(t.game->reward_t->isOpen());
    EXPECT_EQ(t.game->state.Skips, 10);
    EXPECT_EQ(t.scene(), "start");
    t.press(Key::Enter);  // and Start again
    t.wait(300);
    EXPECT_EQ(t.scene(), "ques1");
}

TEST(Keys, EndOfGameDialogYesWithEnterNoWithEscape) {
    // Both answers restart at question 1; what tells them apart is the advertisement, shown for
    // Yes alone.
    for (Key answer : {Key::Enter, Key::Escape}) {
        const bool yes = answer == Key::Enter;
        SCOPED_TRACE(yes ? "Yes" : "No");
        KeyGame t;
        t.onQuestion(50);
        t.press(digit(t.rec->correctAnswer, false));
        t.wait(2100);
        t.press(Key::Escape);  // nothing to go back from yet
        EXPECT_FALSE(t.game->endDialog->isOpen());
        t.press(Key::Enter);  // the continue button opens the dialog
        ASSERT_TRUE(t.game->endDialog->isOpen());
        const auto clicks = t.clicks();
        t.down(answer);
        EXPECT_FALSE(t.game->endDialog->isOpen()) << "acts as the key goes down";
        ASSERT_TRUE(t.engine.scenes.transition());
        EXPECT_EQ(t.engine.scenes.transition()->to, "ques1");
        t.up(answer);
        // Unlike Cancel in the lifeline dialog, these buttons make no sound.
        EXPECT_EQ(t.clicks(), clicks) << "no click";
        EXPECT_EQ(t.events("ad_show").size(), yes ? 1u : 0u);
        t.wait(600);
        EXPECT_EQ(t.scene(), "ques1");
    }
}

TEST(Keys, TitleSharesWithMAndTAndIgnoresTheRest) {
    KeyGame t;
    // None of these keys has a button on the title, so there is no click, no scene change and no
    // press on Start.
    for (Key k : {Key::Escape, Key::Digit1, Key::Pad4, Key::S, Key::R, Key::H}) t.press(k);
    EXPECT_EQ(t.clicks(), 0u);
    EXPECT_FALSE(t.changing());
    EXPECT_DOUBLE_EQ(t.node("start")->scaleX, 1);

    t.down(Key::M);
    EXPECT_EQ(t.clicks(), 1u);
    EXPECT_TRUE(t.events("mail").empty()) << "mail opens on ended";
    t.up(Key::M);
    ASSERT_EQ(t.events("mail").size(), 1u);
    EXPECT_EQ(t.events("mail")[0]["subject"], "Are you in the Kavessa Navy?");
    t.press(Key::T);
    EXPECT_EQ(t.events("sms").size(), 1u);
    EXPECT_EQ(t.scene(), "start");

    // Share keys mean nothing on a question.
    t.press(Key::Enter);
    t.wait(300);
    const auto clicks = t.clicks();
    // The title's share buttons are gone here, so neither a click nor a second mail may be logged.
    t.press(Key::M);
    t.press(Key::T);
    EXPECT_EQ(t.clicks(), clicks);
    EXPECT_EQ(t.events("mail").size(), 1u);
}

TEST(Keys, NothingDuringAFadeAndAHeldKeyNeverRepeats) {
    KeyGame t;
    t.press(Key::Enter);
    ASSERT_TRUE(t.changing());
    t.rec = &kavessa::questionRecord(1);
    const Key right = digit(t.rec->correctAnswer, false);
    // Down during the fade, still held once it has ended.
    t.down(right);
    t.wait(300);
    ASSERT_FALSE(t.changing());
    // A repeat must not count as a new press, or a key pressed too early would choose an answer
    // once the fade is over.
    t.down(right);  // the platform's key repeat
    EXPECT_FALSE(t.answer(t.rec->correctAnswer)->tint);
    // The right answer would leave ques1 here if the release counted as ended.
    t.up(right);
    EXPECT_EQ(t.scene(), "ques1");
    EXPECT_EQ(t.clicks(), 1u) << "only Start's";

    // A key held down clicks once however often it repeats.
    const Key wrong = digit(t.wrong(), false);
    t.down(wrong);
    t.down(wrong);
    t.down(wrong);
    // Start's click and one for the first of the three downs.
    EXPECT_EQ(t.clicks(), 2u);
    t.up(wrong);
    t.up(wrong);  // a stray second release does nothing either
    EXPECT_TRUE(t.node("shade"));

    // Released and pressed again, the key works.
    t.press(Key::S);
    EXPECT_EQ(t.scene(), "next");
}

TEST(Keys, DisabledButtonsDoNothingEvenWhenEnabledBeforeTheKeyComesUp) {
    KeyGame t;
    t.onQuestion(7);
    t.press(digit(t.rec->correctAnswer, false));
    ASSERT_EQ(t.scene(), "next");
    const auto clicks = t.clicks();
    t.wait(1000);
    t.press(Key::Enter);  // still sliding in, disabled
    EXPECT_EQ(t.clicks(), clicks);
    // The continue button on this screen is also named answer1, like the first answer of a
    // question.
    EXPECT_DOUBLE_EQ(t.node("answer1")->scaleX, 1);

    // Down while disabled, up after the slide has enabled it: the key never
    // owned the button, so its release is no "ended".
    t.wait(850);
    // The screen is about 1883 ms old: 1000, then 33 for the Enter press, then 850. The next wait
    // takes it to about 2183, past the end of the slide.
    t.down(Key::Space);
    t.wait(300);
    ASSERT_TRUE(t.node("answer1")->enabled);
    t.up(Key::Space);
    EXPECT_FALSE(t.changing());
    EXPECT_EQ(t.clicks(), clicks);

    t.press(Key::Space);
    ASSERT_TRUE(t.engine.scenes.transition());
    EXPECT_EQ(t.engine.scenes.transition()->to, "ques8");
    // Pressed once, the button is disabled, so it can't start a second change during the fade.
    EXPECT_FALSE(t.node("answer1")->enabled);
}

TEST(Keys, LosingFocusCancelsAHeldKey) {
    KeyGame t;
    t.down(Key::Enter);
    EXPECT_DOUBLE_EQ(t.node("start")->scaleX, 1.2);
    // Drops the touch that the held key stands for, so the release below finds nothing to end.
    t.engine.cancelTouches();
    t.up(Key::Enter);
    EXPECT_FALSE(t.changing()) << "a cancelled press does nothing on release";
    t.press(Key::Enter);
    EXPECT_TRUE(t.changing());
}

// Every screen a key can act on, each in a game of its own: the title, a
// question, the out-of-lifelines dialog over one, a success screen with Next
// in place and the end-of-game dialog.
struct Screens {
    KeyGame title, question, dialog, success, end;
    Screens() {
        question.onQuestion(7);
        dialog.onQuestion(7);
        dialog.game->state.Hints = 0;
        dialog.press(Key::H);
        success.onQuestion(50);
        success.press(digit(success.rec->correctAnswer, false));
        success.wait(2100);
        end.onQuestion(50);
        end.press(digit(end.rec->correctAnswer, false));
        end.wait(2100);
        end.press(Key::Enter);
    }
};

TEST(Keys, EachKeyFindsItsButtonOnEachScreen) {
    Screens all;
    auto& [title, question, dialog, success, end] = all;
    ASSERT_TRUE(dialog.game->reward_t->isOpen());
    ASSERT_TRUE(end.game->endDialog->isOpen());

    // The button each key finds, by name (or image, for the share buttons),
    // "" for none; keys in the order of Key: 1 to 4, keypad 1 to 4, S, R, H,
    // M, T, Enter, keypad Enter, Space, Escape, Tab, Shift+Tab (the focus
    // ring's, which find no button of their own). Under a dialog a digit still
    // finds its answer, and the dialog's touch rules refuse it (see
    // OutOfLifelinesDialogTakesEscapeAndEnterOnly).
    struct Row {
        const char* screen;
        KeyGame* game;
        std::array<const char*, 19> buttons;
    };
    const Row rows[] = {
        {"title",
         &title,
         {"", "", "", "", "", "", "", "", "", "", "", "email.png", "text.png", "start", "start", "start", "", "", ""}},
        {"question",
         &question,
         {"answer1", "answer2", "answer3", "answer4", "answer1", "answer2", "answer3", "answer4", "skip", "remove",
          "hint", "", "", "", "", "", "", "", ""}},
        {"out of lifelines",
         &dialog,
         {"answer1", "answer2", "answer3", "answer4", "answer1", "answer2", "answer3", "answer4", "skip", "remove",
          "hint", "", "", "play", "play", "play", "cancel", "", ""}},
        {"success",
         &success,
         {"", "", "", "", "", "", "", "", "", "", "", "", "", "answer1", "answer1", "answer1", "", "", ""}},
        {"end of game", &end, {"", "", "", "", "", "", "", "", "", "", "", "", "", "yes", "yes", "yes", "no", "", ""}},
    };
    ASSERT_EQ(engine::keyBindings().size(), 19u) << "a key added: give it a column";
    for (const Row& r : rows) {
        for (const engine::KeyBinding& b : engine::keyBindings()) {
            const engine::Node* n = r.game->engine.stage.find(engine::buttonForKey(r.game->engine.stage, b.key));
            const std::string found = !n ? "" : !n->name.empty() ? n->name : n->image;
            EXPECT_EQ(found, r.buttons[static_cast<std::size_t>(b.key)]) << r.screen << ", " << b.keyName;
        }
    }
}

TEST(Keys, OneOnTheSuccessScreenDoesNothing) {
    // The continue button is named "answer1" too, and is enabled by now.
    KeyGame t;
    t.onQuestion(7);
    t.press(digit(t.rec->correctAnswer, false));
    t.wait(2100);
    ASSERT_TRUE(t.node("answer1")->enabled);
    const auto clicks = t.clicks();
    for (Key k : {Key::Digit1, Key::Pad1}) t.press(k);
    EXPECT_EQ(t.clicks(), clicks);
    EXPECT_FALSE(t.changing());
    EXPECT_EQ(t.scene(), "next");
    t.press(Key::Enter);
    EXPECT_TRUE(t.changing()) << "while Enter takes it on";
}

TEST(Keys, EveryButtonTheTableNamesIsOnSomeScreen) {
    // The table names the game's buttons by hand; a renamed button would
    // leave its key dead without this.
    Screens all;
    auto& [title, question, dialog, success, end] = all;
    ASSERT_TRUE(dialog.game->reward_t->isOpen());
    ASSERT_TRUE(end.game->endDialog->isOpen());

    for (const engine::KeyBinding& b : engine::keyBindings()) {
        for (const engine::ButtonRef& ref : b.buttons) {
            SCOPED_TRACE(std::string(b.keyName) + " -> " + std::string(ref.scene) + "/" + std::string(ref.name) +
                         std::string(ref.image));
            bool found = false;
            for (KeyGame* g : {&title, &question, &dialog, &success, &end}) {
                const engine::Node* n = g->engine.stage.find(engine::buttonForKey(g->engine.stage, b.key));
                found |= n && n->name == ref.name && (ref.image.empty() || n->image == ref.image);
            }
            EXPECT_TRUE(found);
        }
    }
}
