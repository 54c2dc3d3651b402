/*
 * Steps an Engine through its frames and checks when timers fire and where tweens have brought
 * stage objects. runTo takes a time on the engine's own clock, not a duration, so later calls in a
 * test pass larger times. Frames fall a thirtieth of a second apart, at 33.3, 66.7 and 100 ms,
 * which decides what a check can see. Timers and tweens hold stage objects by Handle, and work
 * tied to a removed object must end without running its callback.
 */
#include <gtest/gtest.h>

#include "engine/Engine.hpp"
#include "support/Frames.hpp"

using namespace engine;

using testing_support::runTo;

TEST(Timers, FireOnFirstFrameAtOrAfterDueAndCancel) {
    Engine e;
    std::vector<double> fired;
    e.after(100, [&] { fired.push_back(ticksToMs(e.now())); });
    e.after(50, [&] { fired.push_back(ticksToMs(e.now())); });
    TimerHandle gone = e.after(60, [&] { fired.push_back(-1); });
    // Cancelled before any frame runs; otherwise its -1 would land in the list and make three
    // entries.
    e.cancel(gone);
    runTo(e, 200);
    ASSERT_EQ(fired.size(), 2u);
    EXPECT_NEAR(fired[0], 66.67, 0.01) << "due at 50, first frame after is 66.7";
    EXPECT_DOUBLE_EQ(fired[1], 100);
    e.cancel(gone);  // cancelling again, or after firing, does nothing
    EXPECT_FALSE(e.timers.pending());
}

TEST(Timers, ATimerCancelledByOneDueInTheSameFrameNeverFires) {
    Engine e;
    std::vector<int> fired;
    // Declared ahead of the first callback, which captures it by reference: the handle is filled
    // in below, before any frame runs. Timers due at the same time fire in the order they were
    // made, so the first can still stop the second.
    TimerHandle second;
    e.after(100, [&] {
        fired.push_back(1);
        e.cancel(second);
    });
    second = e.after(100, [&] { fired.push_back(2); });
    e.after(100, [&] { fired.push_back(3); });  // a later one still fires
    runTo(e, 200);
    EXPECT_EQ(fired, (std::vector<int>{1, 3}));
}

TEST(Timers, TimerOfARemovedOwnerNeverFires) {
    Engine e;
    Handle view = e.stage.newGroup();
    bool fired = false;
    e.after(
        100, [&] { fired = true; }, view);
    e.stage.remove(view);
    // Collecting frees the removed group's slot. The timer still holds the old handle, which must
    // not be taken for the newcomer in that slot.
    e.stage.collect();
    e.stage.newGroup();  // takes the freed slot
    runTo(e, 200);
    EXPECT_FALSE(fired);
}

TEST(Tweens, EasingsAndCompletionOnTheLastFrame) {
    Engine e;
    Handle a = e.stage.newImage({}, "a.png", 0, 0, 1, 1);
    Handle b = e.stage.newImage({}, "a.png", 0, 0, 1, 1);
    int done = 0;
    e.tween(a, {.x = 300, .ms = 300, .easing = Easing::Linear, .onComplete = [&] { ++done; }});
    e.tween(b, {.y = 300, .opacity = 0, .ms = 300, .easing = Easing::InOutQuad});
    runTo(e, 100);
    EXPECT_NEAR(e.stage.find(a)->x, 100, 1e-9);
    EXPECT_NEAR(e.stage.find(b)->y, 66.666666667, 1e-8) << "in and out at a third: 2/9 of the way";
    runTo(e, 300);
    EXPECT_DOUBLE_EQ(e.stage.find(a)->x, 300);
    EXPECT_DOUBLE_EQ(e.stage.find(b)->y, 300);
    EXPECT_DOUBLE_EQ(e.stage.find(b)->opacity, 0);
    EXPECT_EQ(done, 1);
    EXPECT_FALSE(e.tweens.active());
}

TEST(Tweens, RemovedObjectsTweenDiesWithoutCompletion) {
    Engine e;
    Handle a = e.stage.newImage({}, "a.png", 0, 0, 1, 1);
    bool done = false;
    e.tween(a, {.x = 10, .ms = 100, .onComplete = [&] { done = true; }});
    e.stage.remove(a);
    runTo(e, 500);
    EXPECT_FALSE(done);
    EXPECT_FALSE(e.tweens.active());
}

TEST(Tweens, CompletionRemovingSiblingsStopsTheirTweensThatFrame) {
    // One particle's completion clears its whole burst, including particles
    // whose longer tweens are still running.
    Engine e;
    Handle burst = e.stage.newGroup();
    Handle first = e.stage.newImage(burst, "p.png", 0, 0, 1, 1);
    Handle longer = e.stage.newImage(burst, "p.png", 0, 0, 1, 1);
    Handle other = e.stage.newImage({}, "p.png", 0, 0, 1, 1);
    e.tween(first, {.x = 10, .ms = 1000, .onComplete = [&] { e.stage.remove(burst); }});
    e.tween(longer, {.x = 10, .ms = 1060});
    e.tween(other, {.x = 10, .ms = 1060});
    // At 1000 ms both longer tweens have 60 ms left, so only the removal can end one. The count of
    // 1 is the tween of the image outside the burst.
    runTo(e, 1000);
    EXPECT_FALSE(e.stage.exists(longer));
    EXPECT_TRUE(e.stage.exists(other));
    EXPECT_EQ(e.tweens.count(), 1u);
}

TEST(Tweens, EachPropertyGoesFromWhereItStandsAtItsEasingsPace) {
    // Values at a quarter and at three quarters of a 1200 ms tween, from a
    // start that is not the property's default.
    enum Property { X, Y, Opacity };
    struct Row {
        const char* name;
        Property property;
        double from, to;
        Easing easing;
        double quarter, threeQuarters;
    };
    // InOutQuad has covered 2 x 0.25 x 0.25 = 0.125 of the way at a quarter and 0.875 at three
    // quarters. So y goes from -50 to -50 + 100 x 0.125 = -37.5, and opacity from 0.6 to 0.6 - 0.4
    // x 0.125 = 0.55.
    const Row rows[] = {
        {"x, linear", X, 100, 300, Easing::Linear, 150, 250},
        {"y, in and out", Y, -50, 50, Easing::InOutQuad, -37.5, 37.5},
        {"opacity up, linear", Opacity, 0.2, 1, Easing::Linear, 0.4, 0.8},
        {"opacity down, in and out", Opacity, 0.6, 0.2, Easing::InOutQuad, 0.55, 0.25},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Engine e;
        Handle a = e.stage.newImage({}, "a.png", 0, 0, 1, 1);
        Node* n = e.stage.edit(a);
        // A pointer to member lets one body set and check whichever property the row names.
        double Node::*field = r.property == X ? &Node::x : r.property == Y ? &Node::y : &Node::opacity;
        // Set before the tween is made, since TweenParams carries only the target and the start is
        // read from the node.
        n->*field = r.from;
        TweenParams p{.ms = 1200, .easing = r.easing};
        (r.property == X ? p.x : r.property == Y ? p.y : p.opacity) = r.to;
        e.tween(a, std::move(p));
        runTo(e, 300);
        EXPECT_NEAR(e.stage.find(a)->*field, r.quarter, 1e-9) << "at 25 %";
        runTo(e, 900);
        EXPECT_NEAR(e.stage.find(a)->*field, r.threeQuarters, 1e-9) << "at 75 %";
        runTo(e, 1200);
        EXPECT_DOUBLE_EQ(e.stage.find(a)->*field, r.to);
    }
}
