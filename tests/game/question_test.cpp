/*
 * Plays question scenes through simulated touches and checks what they leave behind: nodes on the
 * stage, counts in the game state, and logged events such as saves and scene changes. The fixture
 * starts a game, jumps to one question and keeps a pointer to its record, from which the tests
 * take the right, wrong and removable answers. Touches act on the state left by the ones before,
 * so the order of calls within a test is part of what it checks. Lifelines are followed down to a
 * count of zero, where a touch opens a dialog instead of spending one.
 */
#include <gtest/gtest.h>

#include <array>

#include "game/data/QuestionBank.hpp"
#include "game/questions/Reward.hpp"
#include "support/TestGame.hpp"

using engine::Phase;
using testing_support::TestGame;

namespace {

// A game on question n, its enter handler done.
struct OnQuestion : TestGame {
    // answerY holds only for the default size given here. A test that passes another size has to
    // reach its buttons by name.
    explicit OnQuestion(int n, double w = 800, double h = 1200) : TestGame(w, h) {
        start();
        engine.scenes.gotoScene("ques" + std::to_string(n));
        rec = &kavessa::questionRecord(n);
    }
    // Centre of answer button k (1..4) on the 800 x 1200 content area.
    static double answerY(int k) { return std::array{500.0, 650.0, 800.0, 950.0}[k - 1]; }
    void answer(int k) { tapNamed("answer" + std::to_string(k)); }
    // Sends only the start of a touch. That is enough because lifelines act as the finger goes
    // down, and a used button is gone before an end could reach it.
    void lifeline(int i) { touchNamed(Phase::Began, kLifelines[i]); }  // 0 skip, 1 remove, 2 hint
    static constexpr const char* kLifelines[3] = {"skip", "remove", "hint"};
    // Returns the lowest-numbered wrong answer that is not k; with right answer 1 and k = 2 that
    // is 3. Passing 0 excludes nothing, since buttons count from 1. The final 0 is never reached
    // with a valid record: four answers less at most two still leave a choice.
    int wrongOtherThan(int k) const {
        for (int j = 1; j <= 4; ++j)
            if (j != rec->correctAnswer && j != k) return j;
        return 0;
    }
    // The node is used without a check, so the button must still exist. After a Remove, callers
    // have to leave out the answer that was taken away.
    bool enabled(int k) const { return node("answer" + std::to_string(k))->enabled; }
    // Children are kept in drawing order, so the last one in the current scene's view lies on top.
    const engine::Node* topOfView() const {
        return engine.stage.find(engine.stage.find(engine.scenes.view(engine.scenes.current()))->children.back());
    }
    const kavessa::QuestionRecord* rec;
};

}  // namespace

TEST(Question, BuiltFromItsRecordInOrder) {
    for (int n : {1, 7, 50}) {
        SCOPED_TRACE(n);
        OnQuestion t(n, 800, 1423);
        const auto& kids = t.engine.stage.find(t.engine.scenes.view("ques" + std::to_string(n)))->children;
        std::vector<std::string> order;
        for (auto h : kids) {
            auto* k = t.engine.stage.find(h);
            // Labels a node by its name, else by its picture, else by its text, so that nodes
            // without a name can still be placed in the expected order.
            order.push_back(k->name.empty() ? (k->image.empty() ? k->text : k->image) : k->name);
        }
        const std::vector<std::string> want = {"env1.jpg",
                                               std::string(t.rec->photo),
                                               std::to_string(n) + "/50",
                                               "prompt",
                                               "answer1",
                                               "answer1Text",
                                               "answer2",
                                               "answer2Text",
                                               "answer3",
                                               "answer3Text",
                                               "answer4",
                                               "answer4Text",
                                               "skip",
                                               "skipNumberText",
                                               "remove",
                                               "removeNumberText",
                                               "hint",
                                               "hintNumberText"};
        EXPECT_EQ(order, want);
        auto* prompt = t.node("prompt");
        EXPECT_EQ(prompt->wrap, 800.0);
        EXPECT_EQ(prompt->size, t.rec->promptSize);
        EXPECT_DOUBLE_EQ(prompt->y, 1423.0 / 6);
        // The answers hang from the bottom edge: at this height the first top is 1423 - 750 = 673.
        // On the default 1200 it would be 450, which is why answerY gives 500 for the centre of
        // the same button.
        const double tops[] = {673, 823, 973, 1123};  // h - 750, - 600, - 450, - 300
        for (int k = 1; k <= 4; ++k) {
            auto* b = t.node("answer" + std::to_string(k));
            // x and y are a node's centre, so half its size is taken off to reach the top and left
            // edges.
            EXPECT_DOUBLE_EQ(b->y - b->height / 2, tops[k - 1]);
            EXPECT_DOUBLE_EQ(b->x - b->width / 2, 50);
            auto* l = t.node("answer" + std::to_string(k) + "Text");
            EXPECT_EQ(l->text, t.rec->answers[k - 1]);
            EXPECT_EQ(l->size, t.rec->answerSizes[k - 1]);
            EXPECT_DOUBLE_EQ(l->y, b->y);
        }
        EXPECT_DOUBLE_EQ(t.node("hint")->x, 400 + 250);
        EXPECT_DOUBLE_EQ(t.node("hintNumberText")->y, 1423 - 40);
        EXPECT_EQ(t.node("skipNumberText")->text, "10");
        EXPECT_EQ(t.game->state.level, n);
    }
}

TEST(Question, RightAnswerGoesOnAtOnceWrongAnswerFreezes) {
    for (int n : {7, 50}) {
        SCOPED_TRACE(n);
        OnQuestion right(n);
        // The touch is sent in two halves because each has its own effect: the tint comes with the
        // press, the scene change with the release. The tint must be read in between, while the
        // question is still the current scene.
        right.touch(Phase::Began, 400, right.answerY(right.rec->correctAnswer));
        EXPECT_EQ(right.node("answer" + std::to_string(right.rec->correctAnswer))->tint, (engine::Color{0, 1, 0}));
        right.touch(Phase::Ended, 400, right.answerY(right.rec->correctAnswer));
        EXPECT_EQ(right.engine.scenes.current(), "next");
        EXPECT_EQ(right.events("scene").back()["effect"], "none");
        EXPECT_EQ(right.game->state.level, n);

        OnQuestion wrong(n);
        const int k = wrong.wrongOtherThan(0);
        wrong.answer(k);
        EXPECT_EQ(wrong.node("answer" + std::to_string(k))->tint, (engine::Color{1, 0, 0}));
        auto* shade = wrong.node("shade");
        ASSERT_TRUE(shade);
        EXPECT_DOUBLE_EQ(shade->opacity, 0.7);
        EXPECT_DOUBLE_EQ(shade->width, 700);
        EXPECT_DOUBLE_EQ(shade->height, 1160);
        EXPECT_EQ(wrong.node("shadeText")->text, "Incorrect Answer!");
        for (int j = 1; j <= 4; ++j) EXPECT_FALSE(wrong.enabled(j));
        // Lying above the panel is what lets a lifeline still be touched after a wrong answer,
        // which the tests below depend on.
        EXPECT_EQ(wrong.topOfView()->name, "hintNumberText") << "the lifeline row lies on top";
        wrong.answer(wrong.rec->correctAnswer);
        EXPECT_EQ(wrong.engine.scenes.current(), "ques" + std::to_string(n)) << "answers under the panel are dead";
    }
}

TEST(Question, CancelledTouchKeepsTheTintAndAnswersNothing) {
    OnQuestion t(7);
    const int c = t.rec->correctAnswer;
    t.touch(Phase::Began, 400, t.answerY(c));
    // The cancel comes at the centre of the right answer, so only the phase, not the position, can
    // be the reason that nothing is answered.
    t.touch(Phase::Cancelled, 400, t.answerY(c));
    EXPECT_EQ(t.node("answer" + std::to_string(c))->tint, (engine::Color{0, 1, 0}));
    EXPECT_EQ(t.engine.scenes.current(), "ques7");
    EXPECT_FALSE(t.node("shade"));
}

TEST(Lifelines, RemoveAfterWrongAnswerTakesTheTouchedAnswerAndGivesASecondChance) {
    for (int n : {7, 50}) {
        OnQuestion t(n);
        // The answer tapped is the very one Remove will take, so the lifeline has to clear the
        // panel and the touched button together.
        const int k = t.rec->removeAnswer;
        t.answer(k);
        t.lifeline(1);
        EXPECT_FALSE(t.node("answer" + std::to_string(k)));
        EXPECT_FALSE(t.node("answer" + std::to_string(k) + "Text"));
        // The state's answer slots count from 0 and the button names from 1, hence k - 1.
        EXPECT_FALSE(t.game->question.answer[k - 1]);
        EXPECT_FALSE(t.node("shade"));
        EXPECT_FALSE(t.node("shadeText"));
        EXPECT_FALSE(t.node("remove"));
        EXPECT_EQ(t.node("removeNumberText")->text, "9");
        // The removed answer is passed over because enabled() needs a node to look at.
        for (int j = 1; j <= 4; ++j) {
            if (j != k) {
                EXPECT_TRUE(t.enabled(j));
            }
        }
        // One use has to show in three places: the label, the count in the state and the last
        // save, all going from 10 to 9.
        EXPECT_EQ(t.game->state.Removes, 9);
        auto saves = t.events("save");
        EXPECT_EQ(saves.back()["box"], "removes");
        EXPECT_EQ(saves.back()["value"], 9);
        // The button no longer exists, so its old place is touched by coordinates. A second use
        // would bring the count to 8.
        t.touch(Phase::Began, 400, 1080);  // where the Remove button was: nothing more
        EXPECT_EQ(t.game->state.Removes, 9);
    }
}

TEST(Lifelines, HintDuringWrongAnswerAddsItsLineThenClearsThePanel) {
    OnQuestion t(7);
    t.answer(t.wrongOtherThan(0));
    t.lifeline(2);
    auto* line = t.node("hintText");
    ASSERT_TRUE(line);
    EXPECT_EQ(line->text, t.rec->hintText);
    EXPECT_DOUBLE_EQ(line->y, 1200.0 / 4 + t.rec->hintOffset);
    EXPECT_EQ(line->size, 40);
    EXPECT_FALSE(t.node("shade"));
    // The hint line is now the last child, above even the lifeline row that was on top while the
    // panel was up.
    EXPECT_EQ(t.topOfView()->name, "hintText");
    EXPECT_EQ(t.game->state.Hints, 9);
    EXPECT_EQ(t.node("hintNumberText")->text, "9");
}

TEST(Lifelines, SkipSavesThenLeavesLikeARightAnswer) {
    OnQuestion t(5);
    t.answer(t.wrongOtherThan(0));
    t.lifeline(0);
    EXPECT_EQ(t.game->state.Skips, 9);
    EXPECT_EQ(t.events("save").back()["box"], "skips");
    EXPECT_EQ(t.engine.scenes.current(), "next");
    EXPECT_EQ(t.game->state.level, 5);
    EXPECT_EQ(t.events("ad_show").size(), 1u) << "a skipped fifth question brings the advertisement";
}

TEST(Dialog, CancelAfterWrongAnswerStacksASecondPanelLaterRemoveTakesOnlyIt) {
    OnQuestion t(7);
    t.game->state.Hints = 0;
    t.answer(t.wrongOtherThan(0));
    // Copied now because the state remembers a single panel: the second wrong answer overwrites
    // this handle.
    engine::Handle first = t.game->question.shade;
    t.lifeline(2);  // hints at zero: the dialog
    ASSERT_TRUE(t.game->reward_t->isOpen());
    t.tapNamed("cancel");
    EXPECT_FALSE(t.game->reward_t->isOpen());
    EXPECT_TRUE(t.engine.stage.exists(first)) << "the panel stays";
    // Picks a wrong answer that Remove will not take. With right answer 2 and removable answer 1,
    // it is 3.
    const int second = t.wrongOtherThan(t.rec->removeAnswer);
    EXPECT_TRUE(t.enabled(second)) << "answers live under the panel";
    t.answer(second);
    EXPECT_NE(t.game->question.shade, first);
    t.lifeline(1);
    EXPECT_TRUE(t.engine.stage.exists(first));
    // Remove deletes the panel whose handle the state holds, which is the newer one. The older
    // panel is no longer known to the state and stays on the stage.
    EXPECT_FALSE(t.engine.stage.exists(t.game->question.shade));
    int panels = 0;
    // Counts while drawing, since a lookup by name gives one node at most and could not tell one
    // panel from two. The comparison adds 1 for each match.
    t.engine.stage.draw([&](const engine::Node& n, const engine::Placement&) { panels += n.name == "shade"; });
    EXPECT_EQ(panels, 1);
}

TEST(Dialog, ModalWhileOpenAndPlayRefillsSavesAndGoesToTheTitle) {
    OnQuestion t(7);
    t.game->state.Skips = 0;
    // Neither zero nor full, so it shows two things: a Remove that got through the dialog would
    // leave 3, and Play has to raise this count to 10 as well.
    t.game->state.Removes = 4;
    t.game->state.Hints = 0;
    t.lifeline(0);
    ASSERT_TRUE(t.game->reward_t->isOpen());
    for (int j = 1; j <= 4; ++j) EXPECT_FALSE(t.enabled(j));
    // Play and Cancel where the dialog lays them out on 800 x 1200, each
    // label centred over its button in its own colour.
    struct Expected {
        const char* name;
        double top;
        engine::Color color;
    };
    for (const Expected& b : {Expected{"play", 575, {0.2, 0.5, 0}}, Expected{"cancel", 845, {1, 0, 0}}}) {
        SCOPED_TRACE(b.name);
        const auto r = t.place(b.name), label = t.place(std::string(b.name) + "Text");
        ASSERT_TRUE(r && label);
        // A left edge of 200 and a width of 400 put the centre at 400, the middle of the 800 wide
        // area.
        EXPECT_DOUBLE_EQ(r->left(), 200);
        EXPECT_DOUBLE_EQ(r->top(), b.top);
        EXPECT_DOUBLE_EQ(r->width, 400);
        EXPECT_DOUBLE_EQ(r->height, 120);
        EXPECT_DOUBLE_EQ(label->x, r->x);
        EXPECT_DOUBLE_EQ(label->y, r->y);
        EXPECT_EQ(t.node(std::string(b.name) + "Text")->color, b.color);
    }
    const auto savesBefore = t.events("save").size();
    // Everything but Play and Cancel is dead: the row, the answers, the panel.
    t.lifeline(0);
    t.lifeline(1);
    t.lifeline(2);
    t.answer(t.rec->correctAnswer);
    t.tap(100, 100);
    EXPECT_EQ(t.game->state.Removes, 4);
    EXPECT_EQ(t.events("save").size(), savesBefore);
    EXPECT_EQ(t.engine.scenes.current(), "ques7");
    int dialogs = 0;
    // Adds up the living nodes on the overlay layer. More than one would mean that a lifeline
    // touched under the dialog had opened another.
    for (auto h : t.engine.stage.find(t.engine.stage.overlayLayer())->children) dialogs += t.engine.stage.exists(h);
    EXPECT_EQ(dialogs, 1);

    t.tapNamed("play");
    EXPECT_FALSE(t.game->reward_t->isOpen());
    EXPECT_EQ(t.game->state.Skips, 10);
    EXPECT_EQ(t.game->state.Removes, 10);
    EXPECT_EQ(t.game->state.Hints, 10);
    auto saves = t.events("save");
    // Exactly three saves are added, one for each count. They are read from savesBefore on, so
    // earlier ones do not shift the indices.
    ASSERT_EQ(saves.size(), savesBefore + 3);
    EXPECT_EQ(saves[savesBefore]["box"], "skips");
    EXPECT_EQ(saves[savesBefore + 1]["box"], "removes");
    EXPECT_EQ(saves[savesBefore + 2]["box"], "hints");
    EXPECT_EQ(t.engine.scenes.current(), "start");
    EXPECT_EQ(t.events("scene").back()["effect"], "none");
    EXPECT_EQ(t.engine.scenes.loaded(), std::vector<std::string>{"start"});
}

TEST(Lifelines, CountOfOneLeavesZeroAndTheNextQuestionOpensTheDialog) {
    OnQuestion t(3);
    t.game->state.Hints = 1;
    t.lifeline(2);
    EXPECT_EQ(t.node("hintNumberText")->text, "0");
    EXPECT_FALSE(t.node("hint"));
    t.answer(t.rec->correctAnswer);
    // The continue button slides for 2000 ms and ignores touches until it arrives; the wait after
    // the tap outlasts the 500 ms scene change.
    t.wait(2100);
    t.tapNamed("answer1");  // the success screen's continue button
    t.wait(600);
    EXPECT_EQ(t.engine.scenes.current(), "ques4");
    // The new question builds the hint button again even though the count is 0. It has to be
    // there, as touching it is what opens the dialog.
    EXPECT_TRUE(t.node("hint"));
    EXPECT_EQ(t.node("hintNumberText")->text, "0");
    t.lifeline(2);
    EXPECT_TRUE(t.game->reward_t->isOpen());
    EXPECT_EQ(t.events("console").back()["text"], "buy now");
}
