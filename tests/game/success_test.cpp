/*
 * Checks the success screen that follows a right answer, mostly by stopping the game's clock at
 * chosen moments and looking at the stage. The fixture reaches the screen by answering a question
 * and notes the time of entry, and the tests state their moments in milliseconds from there.
 * Stars, flashes and particle bursts run on that one timeline while the continue button slides in,
 * and touches on the button count only once it has arrived. Other tests follow the cheer, the
 * advertisements, the choice of praise and the dialog after question 50.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "game/data/QuestionBank.hpp"
#include "game/next/EndDialog.hpp"
#include "game/next/Praise.hpp"
#include "support/TestGame.hpp"

using engine::Phase;
using testing_support::TestGame;

namespace {

// The success screen just entered after question n.
struct OnSuccess : TestGame {
    // The tap on the right answer changes the scene at once, so the time read straight after it is
    // the moment of entry. Any wait in between would shift every moment given to at().
    explicit OnSuccess(int n, double w = 800, double h = 1200) : TestGame(w, h) {
        start();
        engine.scenes.gotoScene("ques" + std::to_string(n));
        tapNamed("answer" + std::to_string(kavessa::questionRecord(n).correctAnswer));
        entered = engine.now();
    }
    // Goes to a moment counted from entry, not from the last call: at(1000) followed by at(2050)
    // waits 1050 ms. Moments must be given in rising order, as an earlier one would make the wait
    // negative.
    void at(double ms) { wait(ms - engine::ticksToMs(engine.now() - entered)); }
    // Counts the children whose name begins with "ball". The "next" scene must be loaded, since
    // its view is used without a check.
    int particles() const {
        int n = 0;
        for (auto h : engine.stage.find(engine.scenes.view("next"))->children)
            n += engine.stage.find(h)->name.rfind("ball", 0) == 0;
        return n;
    }
    void tapContinue() { tapNamed("answer1"); }  // where the button is now, sliding or not
    engine::Ticks entered = 0;
};

}  // namespace

TEST(Success, TimelineOfStarsFlashesAndBursts) {
    OnSuccess t(7);
    EXPECT_EQ(t.engine.scenes.current(), "next");
    EXPECT_EQ(t.particles(), 0);
    // Compares without tolerance: a landed star has to sit on exactly the coordinates of its slot,
    // not just close to them.
    auto over = [&](int n) {
        auto* s = t.node("star" + std::to_string(n));
        auto* slot = t.node("slot" + std::to_string(n));
        return s->x == slot->x && s->y == slot->y;
    };
    // Where each star starts: below the bottom edge, 1 and 3 beyond the
    // corners. The continue button's top edge is h - 300 for good.
    const double startAt[3][2] = {{-100, 1300}, {400, 1520}, {900, 1300}};
    for (int n = 1; n <= 3; ++n) {
        EXPECT_EQ(t.node("star" + std::to_string(n))->x, startAt[n - 1][0]) << n;
        EXPECT_EQ(t.node("star" + std::to_string(n))->y, startAt[n - 1][1]) << n;
    }
    EXPECT_DOUBLE_EQ(t.place("answer1")->top(), 900);
    // Each burst starts 30 right of its landed star: from (w/2 - 110,
    // h/2 + 120), then 140 further right for each later burst.
    const double burstX[3] = {290, 430, 570}, burstY = 720;
    // Landing times in ms after entry, 300 apart. A star's flash and its burst begin at the same
    // moment, and the flash lasts 500 ms.
    const double land[3] = {400, 700, 1000};
    bool burstSeen[3] = {false, false, false};
    // A reference to the live list, so order() sees particles added and nodes moved after this
    // line. A copy would keep the order from entry.
    const auto& view = t.engine.stage.find(t.engine.scenes.view("next"))->children;
    // Gives a node's place in drawing order, where a higher number lies further on top, or -1 if
    // the view has no such node.
    auto order = [&](const std::string& name) {
        for (std::size_t i = 0; i < view.size(); ++i)
            if (t.engine.stage.find(view[i])->name == name) return static_cast<long>(i);
        return -1L;
    };
    int most = 0;
    // Steps one frame at a time, 30 to the second. Frame 60 falls on 2000 ms and the last step,
    // frame 63, on 2100 ms.
    for (double ms = 0; ms <= 2100; ms += 100.0 / 3) {
        t.at(ms);
        most = std::max(most, t.particles());
        // The button slides in linearly: from -190 to w/2 over 2000 ms
        // (frame 60), where it stays.
        const std::map<long, double> slide = {{0, -190}, {15, -42.5}, {30, 105}, {45, 252.5}, {60, 400}, {63, 400}};
        // Rounding turns the summed time back into a whole frame number, so small floating-point
        // errors do not miss an entry: 500 ms gives frame 15, where the button is at -190 + 590 *
        // 15 / 60 = -42.5. Frames not in the table are not checked.
        if (const auto it = slide.find(std::lround(ms * 3 / 100)); it != slide.end()) {
            EXPECT_NEAR(t.node("answer1")->x, it->second, 1e-9) << ms;
        }
        EXPECT_DOUBLE_EQ(t.place("answer1")->top(), 900) << ms;
        for (int n = 1; n <= 3; ++n) {
            const double L = land[n - 1];
            const std::string N = std::to_string(n);
            auto* f = t.node("flash" + N);
            // 34 ms is just over one frame, and leaves the frames next to each change unchecked.
            // For star 1, landing at 400, the flash must be visible from 434 up to 866 and hidden
            // before 366 and after 934.
            const bool frameAfter = ms >= L + 34;
            if (frameAfter && ms < L + 500 - 34) {
                EXPECT_TRUE(over(n)) << n << " at " << ms;
                EXPECT_TRUE(f->visible) << n << " at " << ms;
                EXPECT_EQ(f->scaleX, -3.2);
                EXPECT_EQ(f->scaleY, -3.2);
            }
            if (ms < L - 34 || ms > L + 500 + 34) {
                EXPECT_FALSE(f->visible) << n << " at " << ms;
            }
            // The frame a burst appears: its particles at their start, and
            // the flash brought above the button and the earlier bursts,
            // beneath its own particles.
            if (!burstSeen[n - 1] && t.node("ball" + N + "a")) {
                // Each burst is checked once, in the first frame its particles are found, because
                // they leave their common starting point afterwards.
                burstSeen[n - 1] = true;
                const long flash = order("flash" + N);
                EXPECT_GT(flash, order("answer1")) << n;
                for (const engine::Handle h : view) {
                    const engine::Node* p = t.engine.stage.find(h);
                    if (p->name.rfind("ball", 0) != 0) continue;
                    const long at = order(p->name);
                    if (p->name.rfind("ball" + N, 0) == 0) {
                        EXPECT_GT(at, flash) << p->name;
                        EXPECT_DOUBLE_EQ(p->x, burstX[n - 1]) << p->name;
                        EXPECT_DOUBLE_EQ(p->y, burstY) << p->name;
                    } else {
                        // Particles of later bursts do not exist yet, so any other particle found
                        // here belongs to an earlier one and has to lie beneath this flash.
                        EXPECT_LT(at, flash) << p->name << " of an earlier burst";
                    }
                }
            }
        }
    }
    for (int n = 0; n < 3; ++n) EXPECT_TRUE(burstSeen[n]) << n + 1;
    EXPECT_LE(most, 132);
    // Three bursts of 44 make 132. They live for 1000 ms each, from 400, 700 and 1000 on, so all
    // three overlap from 1000 until the first ends at 1400. Together with the upper bound above,
    // this fixes the peak exactly.
    EXPECT_EQ(most, 132) << "between 1000 and 1400 ms all three bursts are alive";
    t.at(2000);
    for (int n = 1; n <= 3; ++n) EXPECT_TRUE(over(n));
    // The last burst begins at 1000 and ends at 2000, the same moment the button arrives and is
    // enabled.
    EXPECT_EQ(t.particles(), 0);
    EXPECT_TRUE(t.node("answer1")->enabled);
    EXPECT_DOUBLE_EQ(t.node("answer1")->x, 400);
}

TEST(Success, BurstRemovesExactlyItsOwnFortyFourAtOneSecond) {
    OnSuccess t(7);
    t.at(400 + 34);
    ASSERT_TRUE(t.node("ball1qq"));
    // Keeps the handle rather than the name, so the later checks are about this very particle.
    const engine::Handle qq = t.named("ball1qq");
    t.at(1400 - 34);
    EXPECT_TRUE(t.engine.stage.exists(qq));
    EXPECT_EQ(t.particles(), 132);
    t.at(1400);
    EXPECT_FALSE(t.engine.stage.exists(qq)) << "removed at 1000/1060 of its way";
    // The first burst's 44 are gone, 132 - 44 = 88, while one particle from each of the other two
    // shows that those were left alone.
    EXPECT_EQ(t.particles(), 88);
    EXPECT_TRUE(t.node("ball2a"));
    EXPECT_TRUE(t.node("ball3vv"));
}

TEST(Success, ContinueIsDeadWhileSlidingThenOneChangeOnly) {
    OnSuccess t(7);
    t.at(1000);
    // Halfway through the slide the button is at x = 105, within the content area, so it is being
    // disabled that makes this tap do nothing.
    t.tapContinue();
    EXPECT_EQ(t.engine.scenes.current(), "next");
    t.at(2050);
    const auto clicks = t.events("sound").size();
    t.touchNamed(Phase::Began, "answer1");
    EXPECT_DOUBLE_EQ(t.node("answer1")->scaleX, 1.2);
    EXPECT_EQ(t.events("sound").size(), clicks + 1);
    t.touchNamed(Phase::Ended, "answer1");
    ASSERT_TRUE(t.engine.scenes.transition());
    EXPECT_EQ(t.engine.scenes.transition()->to, "ques8");
    EXPECT_EQ(t.engine.scenes.transition()->ms, 500);
    // A second tap while the change is running. The count of scene events below would be 5 if it
    // had started another change.
    t.tapContinue();
    t.wait(600);
    EXPECT_EQ(t.engine.scenes.current(), "ques8");
    EXPECT_EQ(t.events("scene").size(), 4u);  // start, ques7, next, ques8
    EXPECT_EQ(t.game->state.level, 8);
}

TEST(Success, CheerOnChannelSixteenAndStoppedOnLeaving) {
    OnSuccess t(7);
    t.at(150);
    auto sounds = t.events("sound");
    ASSERT_FALSE(sounds.empty());
    EXPECT_EQ(sounds.back()["name"], "cheers");
    EXPECT_EQ(sounds.back()["channel"], 16);
    EXPECT_EQ(sounds.back()["loops"], 0);
    EXPECT_EQ(sounds.back()["limit_ms"], 4000);
    EXPECT_EQ(t.events("volume").at(0)["value"], 0.2);
    EXPECT_EQ(t.events("fade_out").at(0)["ms"], 4000);
    // Still within the cheer's limit of 4000 ms, so the single stop comes from leaving the screen
    // and not from the sound running out.
    t.at(2500);
    t.tapContinue();
    auto stops = t.events("stop");
    ASSERT_EQ(stops.size(), 1u) << "stopped as the screen is left";
    EXPECT_EQ(stops[0]["channel"], 16);
}

TEST(Success, AdvertisementAfterEveryFifthQuestionUpToFortyFive) {
    for (int n = 1; n <= 50; ++n) {
        OnSuccess t(n);
        // 50 is a multiple of five too, and needs the second condition to be left out. Nothing is
        // touched on the success screen, so a logged advertisement comes from entering it.
        const bool want = n % 5 == 0 && n <= 45;
        EXPECT_EQ(t.events("ad_show").size(), want ? 1u : 0u) << n;
    }
}

// The praise table, typed in again from the game's design, so the sizes
// are not checked against the very table the code uses.
const std::map<std::string, int> kPraiseSizes = {{"You Are Awesome!", 65},
                                                 {"Way Cool!", 75},
                                                 {"Bodacious!", 85},
                                                 {"You Rock it!", 65},
                                                 {"Raise The Roof!", 65},
                                                 {"Great Job!", 75},
                                                 {"Eggcellent!", 75},
                                                 {"To infinity and beyond!", 50},
                                                 {"Most triumphant!", 70},
                                                 {"A winner is you!", 65},
                                                 {"Storm that castle!", 65},
                                                 {"Even grumpy cat approves!", 40},
                                                 {"We have liftoff!", 65},
                                                 {"You make this look easy!", 45},
                                                 {"You're heating up!", 65},
                                                 {"Encore!", 85},
                                                 {"Your powers combined!", 50},
                                                 {"Over the top!", 65},
                                                 {"Tomorrow, the world!", 55},
                                                 {"You're on fire!", 65},
                                                 {"Party on, Wayne!", 65},
                                                 {"The world rejoices!", 65},
                                                 {"There is no spoon!", 65},
                                                 {"We\xE2\x80\x99ve underestimated you...", 40},
                                                 {"Legen-wait for it-dary!", 45},
                                                 {"Off the charts!", 70},
                                                 {"Happy, happy, joy, joy!", 50},
                                                 {"It's alive. It's alive!", 50},
                                                 {"Boom-shakalaka!", 65},
                                                 {"The crowd goes wild!", 55},
                                                 {"Off the hook!", 70},
                                                 {"Cranked it up to 11!", 55},
                                                 {"You're a shooting star!", 50},
                                                 {"Even honeybadger cares!", 50},
                                                 {"I also live dangerously.", 50},
                                                 {"Even sad panda smiles!", 50},
                                                 {"Shiver me timbers!", 65},
                                                 {"You're outta sight!", 65},
                                                 {"Down the rabbit hole we go!", 40},
                                                 {"Nuclear launch detected.", 45},
                                                 {"Get to the choppa!", 65},
                                                 {"Kool Aid Man says oh yeah!", 40}};

TEST(Success, PraiseIsOneOfTheFortyTwoWithItsSize) {
    // Equal keys would fall together in the map, so a size of 42 also shows that no phrase was
    // typed twice.
    ASSERT_EQ(kPraiseSizes.size(), 42u);
    for (const auto& row : kavessa::kPraise) {
        auto it = kPraiseSizes.find(std::string(row.text));
        ASSERT_NE(it, kPraiseSizes.end()) << row.text;
        EXPECT_EQ(row.size, it->second) << row.text;
    }
    OnSuccess t(7);
    std::set<std::string> seen;
    // Enters the screen often enough to meet every phrase. If all 42 are equally likely, a given
    // one is missed in 400 draws with a chance of (41/42)^400, about 0.00007.
    for (int i = 0; i < 400; ++i) {
        t.engine.scenes.gotoScene("ques7");
        t.engine.scenes.gotoScene("next");
        auto* p = t.node("text1");
        ASSERT_TRUE(p);
        auto row =
            std::find_if(kavessa::kPraise.begin(), kavessa::kPraise.end(), [&](auto& r) { return r.text == p->text; });
        ASSERT_NE(row, kavessa::kPraise.end()) << p->text;
        EXPECT_EQ(p->size, kPraiseSizes.at(p->text));
        EXPECT_EQ(p->font, "chalkduster");
        EXPECT_EQ(p->color, (engine::Color{1, 1, 0}));
        EXPECT_DOUBLE_EQ(p->y, 600 - 320);
        seen.insert(p->text);
    }
    // Repeats collapse in the set, so 42 means that each phrase of the table was shown at least
    // once.
    EXPECT_EQ(seen.size(), 42u);
    EXPECT_EQ(kavessa::kPraise[23].text, "We\xE2\x80\x99ve underestimated you...");
}

TEST(Success, LevelFiftyOpensTheEndDialogAndBothAnswersStartAgain) {
    for (bool yes : {true, false}) {
        SCOPED_TRACE(yes ? "Yes" : "No");
        OnSuccess t(50);
        // Past the 2000 ms slide; an earlier tap would be ignored and the dialog would not open.
        t.at(2100);
        t.tapContinue();
        ASSERT_TRUE(t.game->endDialog->isOpen());
        EXPECT_FALSE(t.node("answer1")->enabled);
        EXPECT_EQ(t.events("ad_show").size(), 0u);
        const auto clicks = t.events("sound").size();
        // The place is read before the touch because the dialog closes on the press, and the
        // release still has to be sent to the same point.
        const auto at = t.place(yes ? "yes" : "no");
        ASSERT_TRUE(at);
        t.touch(Phase::Began, at->x, at->y);
        EXPECT_FALSE(t.game->endDialog->isOpen()) << "acts as the finger goes down";
        ASSERT_TRUE(t.engine.scenes.transition());
        EXPECT_EQ(t.engine.scenes.transition()->to, "ques1");
        t.touch(Phase::Ended, at->x, at->y);
        EXPECT_EQ(t.events("sound").size(), clicks) << "no click";
        // Entering after question 50 brought no advertisement, so the one counted for Yes comes
        // from the answer itself.
        EXPECT_EQ(t.events("ad_show").size(), yes ? 1u : 0u);
        // Counted once the change to question 1 is under way, so the comparison below shows that
        // setting the level back to 1 writes no save.
        const auto saves = t.events("save").size();
        t.wait(600);
        EXPECT_EQ(t.game->state.level, 1);
        EXPECT_EQ(t.events("save").size(), saves);
        // On to question 2 without a new success scene.
        t.tapNamed("answer" + std::to_string(kavessa::questionRecord(1).correctAnswer));
        t.wait(2100);
        t.tapContinue();
        t.wait(600);
        EXPECT_EQ(t.engine.scenes.current(), "ques2");
    }
}

TEST(Success, TouchInTheLetterboxStripTouchesNothing) {
    // The continue button starts mostly left of the content area; a touch
    // there must not reach it, even once it is enabled.
    OnSuccess t(7);
    t.at(2100);
    // Puts the button under the coming touch, whose y of 965 is 65 below the button's top edge at
    // 900. Only the touch being left of the content area can then keep it from arriving.
    t.engine.stage.edit(t.named("answer1"))->x = -100;
    t.tap(-100, 1200 - 235);
    EXPECT_EQ(t.engine.scenes.current(), "next");
    // The scene name alone would not be enough: a change that had been started would show here,
    // before its 500 ms were over.
    EXPECT_FALSE(t.engine.scenes.transition());
}
