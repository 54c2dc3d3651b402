#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/Engine.hpp"
#include "engine/automation/Dump.hpp"
#include "support/Placement.hpp"

using namespace engine;

TEST(Stage, HandleToReusedSlotStaysEmpty) {
    Stage s;
    Handle a = s.newRoundedRect({}, 0, 0, 10, 10, 2);
    s.remove(a);
    s.collect();
    Handle b = s.newRoundedRect({}, 0, 0, 10, 10, 2);
    // Proves the reuse first: if b had landed in another slot, the checks on a would say nothing
    // about stale handles.
    EXPECT_EQ(a.index, b.index) << "the slot is reused";
    // Both handles have the same index, so exists() must tell them apart by something else; a
    // lookup by index alone would find b's node through a.
    EXPECT_FALSE(s.exists(a));
    EXPECT_EQ(s.find(a), nullptr);
    EXPECT_TRUE(s.exists(b));
}

TEST(Stage, RemovingAGroupRemovesEverythingInIt) {
    Stage s;
    Handle g = s.newGroup();
    // A group within the group, so that removal has to reach deeper than direct children.
    Handle inner = s.newGroup(g);
    Handle img = s.newImage(inner, "a.png", 0, 0, 1, 1);
    Handle keep = s.newImage({}, "b.png", 0, 0, 1, 1);
    s.remove(g);
    EXPECT_FALSE(s.exists(g));
    EXPECT_FALSE(s.exists(inner));
    EXPECT_FALSE(s.exists(img));
    EXPECT_TRUE(s.exists(keep));
    s.remove(g);  // twice is harmless
}

TEST(Stage, TouchGoesToTopmostEnabledButtonAndThroughLabels) {
    Engine e;
    std::vector<std::string> got;
    Handle group = e.stage.newGroup();
    // Buttons are given by left, top, width and height: low spans x 0 to 100 and high 50 to 150. A
    // touch at x 75 lies on both, and the later sibling is on top.
    Handle low = e.stage.newButton(group, "a.png", 0, 0, 100, 100, [&](Phase) { got.push_back("low"); });
    Handle high = e.stage.newButton(group, "a.png", 50, 0, 100, 100, [&](Phase) { got.push_back("high"); });
    e.stage.newText(group, {"label", "f", 20, 75, 50});

    e.touch(0, Phase::Began, 75, 50);
    EXPECT_EQ(got, std::vector<std::string>{"high"});

    e.stage.edit(high)->enabled = false;
    got.clear();
    // A fresh touch id, since touch 0 was never ended.
    e.touch(1, Phase::Began, 75, 50);
    EXPECT_EQ(got, std::vector<std::string>{"low"}) << "a disabled button lets the touch through";

    e.stage.edit(low)->visible = false;
    got.clear();
    e.touch(2, Phase::Began, 75, 50);
    EXPECT_TRUE(got.empty());
}

TEST(Stage, EndedOnlyOverTheButtonElseCancelled) {
    Engine e;
    std::vector<Phase> phases;
    e.stage.newButton({}, "a.png", 0, 0, 100, 100, [&](Phase p) { phases.push_back(p); });
    e.touch(0, Phase::Began, 50, 50);
    // Far outside the button, yet it still gets Moved: a touch stays with the button it began on.
    e.touch(0, Phase::Moved, 300, 300);
    e.touch(0, Phase::Ended, 300, 300);
    e.touch(0, Phase::Ended, 50, 50);  // no touch is open any more
    e.touch(1, Phase::Began, 10, 10);
    // The finger has moved from 10 to 90, but both points are within 0 to 100, so this counts as
    // Ended.
    e.touch(1, Phase::Ended, 90, 90);
    EXPECT_EQ(phases, (std::vector<Phase>{Phase::Began, Phase::Moved, Phase::Cancelled, Phase::Began, Phase::Ended}));
}

TEST(Stage, ModalGroupTakesEveryTouch) {
    Engine e;
    int under = 0, inDialog = 0;
    e.stage.newButton({}, "a.png", 0, 0, 800, 800, [&](Phase) { ++under; });
    Handle dialog = e.stage.newGroup();
    e.stage.edit(dialog)->modal = true;
    e.stage.newButton(dialog, "a.png", 100, 100, 50, 50, [&](Phase) { ++inDialog; });
    // Misses the dialog's button but lies on the big one below; the modal group swallows it all
    // the same.
    e.touch(0, Phase::Began, 500, 500);
    e.touch(1, Phase::Began, 120, 120);
    EXPECT_EQ(under, 0);
    EXPECT_EQ(inDialog, 1);
    e.stage.remove(dialog);
    e.touch(2, Phase::Began, 500, 500);
    EXPECT_EQ(under, 1);
}

// The ahead layer and the coming bottom alike.
TEST(Stage, ObjectsAheadAreNeitherDrawnNorTouchedNorDumped) {
    Engine e;
    for (Handle ahead : {e.stage.aheadLayer(), e.stage.comingBottom()}) {
        int touched = 0;
        e.stage.newImage(ahead, "next.png", 50, 50, 100, 100);
        Handle b = e.stage.newButton(ahead, "a.png", 0, 0, 100, 100, [&](Phase) { ++touched; });
        int drawn = 0;
        e.stage.draw([&](const Node&, const Placement&) { ++drawn; });
        EXPECT_EQ(drawn, 0);
        EXPECT_FALSE(e.stage.canTouch(b));
        e.touch(0, Phase::Began, 50, 50);
        EXPECT_EQ(touched, 0);
        EXPECT_EQ(dumpStage(e.stage).dump().find("next.png"), std::string::npos);
        e.stage.remove(ahead);  // the layer itself stays
        EXPECT_TRUE(e.stage.exists(ahead));
        e.stage.removeChildren(ahead);
        EXPECT_FALSE(e.stage.exists(b));
    }
}

// The coming bottom's objects come placed as a view at rest would draw
// them: its hidden and transparent ones not at all.
TEST(Stage, TheComingBottomIsVisitedAsAViewAtRestDrawsIt) {
    Engine e;
    Handle coming = e.stage.comingBottom();
    Handle group = e.stage.newGroup(coming);
    e.stage.edit(group)->x = 10;
    e.stage.edit(group)->opacity = 0.5;
    e.stage.newImage(group, "a.png", 50, 60, 100, 100);
    e.stage.edit(e.stage.newImage(group, "hidden.png", 0, 0, 10, 10))->visible = false;
    e.stage.edit(e.stage.newImage(group, "clear.png", 0, 0, 10, 10))->opacity = 0;
    std::vector<std::pair<std::string, Placement>> seen;
    e.stage.drawComing([&](const Node& n, const Placement& p) { seen.emplace_back(n.image, p); });
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].first, "a.png");
    EXPECT_EQ(seen[0].second.x, 60);
    EXPECT_EQ(seen[0].second.y, 60);
    EXPECT_EQ(seen[0].second.opacity, 0.5);
}

TEST(Stage, TheDumpGivesATextsEveryField) {
    struct Row {
        Align align;
        const char* name;
    };
    for (const Row r : {Row{Align::Left, "left"}, Row{Align::Center, "center"}, Row{Align::Right, "right"}}) {
        SCOPED_TRACE(r.name);
        Engine e;
        Handle t = e.stage.newText({}, {.text = "Hi",
                                        .font = "a.ttf",
                                        .size = 30,
                                        .x = 5,
                                        .y = 6,
                                        .color = {1, 0, 0.5},
                                        .wrap = 120,
                                        .align = r.align});
        const nlohmann::json d = dumpNode(e.stage, t);
        EXPECT_EQ(d["align"], r.name);
        EXPECT_EQ(d["type"], "text");
        EXPECT_EQ(d["text"], "Hi");
        EXPECT_EQ(d["font"], "a.ttf");
        EXPECT_EQ(d["size"], 30);
        EXPECT_EQ(d["x"], 5);
        EXPECT_EQ(d["y"], 6);
        EXPECT_EQ(d["color"], nlohmann::json::array({1, 0, 0.5}));
        EXPECT_EQ(d["wrap"], 120);
    }
}

TEST(Stage, HandlerMayRemoveItsOwnGroup) {
    Engine e;
    Handle g = e.stage.newGroup();
    int calls = 0;
    e.stage.newButton(g, "a.png", 0, 0, 10, 10, [&](Phase) {
        ++calls;
        // Removes the button whose callback is still running, so the code that called it can't
        // count on that node afterwards.
        e.stage.remove(g);
        e.stage.newGroup();  // a new object may take a freed slot at once
    });
    e.touch(0, Phase::Began, 5, 5);
    e.touch(0, Phase::Ended, 5, 5);
    EXPECT_EQ(calls, 1) << "later phases find no button";
    EXPECT_FALSE(e.stage.exists(g));
}

TEST(Stage, PlacementAppliesParentsAndNegativeScaleMirrors) {
    Stage s;
    Handle g = s.newGroup();
    s.edit(g)->x = 100;
    s.edit(g)->scaleX = 2;
    s.edit(g)->opacity = 0.5;
    Handle img = s.newImage(g, "a.png", 10, 20, 120, 120);
    s.edit(img)->scaleX = s.edit(img)->scaleY = -3.2;
    // The group's x scale stretches the child's offset: 100 + 2 * 10 = 120. Its y scale is 1, so y
    // stays 20. Scales multiply, 2 * -3.2 = -6.4, and so does opacity.
    Placement p = s.placement(img);
    EXPECT_DOUBLE_EQ(p.x, 120);
    EXPECT_DOUBLE_EQ(p.y, 20);
    EXPECT_DOUBLE_EQ(p.scaleX, -6.4);
    EXPECT_DOUBLE_EQ(p.scaleY, -3.2);
    EXPECT_DOUBLE_EQ(p.opacity, 0.5);
    // The drawn width is 120 * 6.4 = 768, half of it 384, so 383 right of the centre is just
    // inside. Bounds that kept the sign would have left and right swapped.
    EXPECT_TRUE(s.contains(img, 120 + 383, 20)) << "a mirrored object still covers its area";

    // The dump shows each axis's own scale, and a text's own colour; tapping
    // by name places from those alone.
    s.edit(img)->name = "img";
    s.newText(g, {"label", "f", 20, 0, 0, engine::Color{0.2, 0.5, 0}});
    const auto group = dumpNode(s, g);
    EXPECT_EQ(group["scale_x"], 2);
    EXPECT_EQ(group["scale_y"], 1);
    EXPECT_EQ(group["children"][0]["scale_y"], -3.2);
    EXPECT_EQ(group["children"][1]["color"], nlohmann::json::array({0.2, 0.5, 0}));
    const auto at = testing_support::placeOf(nlohmann::json::array({group}), "img");
    ASSERT_TRUE(at);
    EXPECT_DOUBLE_EQ(at->x, p.x);
    EXPECT_DOUBLE_EQ(at->y, p.y);
    // Sizes use the scale's absolute value, though the dump gives it as negative.
    EXPECT_DOUBLE_EQ(at->width, 120 * 6.4);
    EXPECT_DOUBLE_EQ(at->height, 120 * 3.2);
}

TEST(Stage, ToFrontMovesToTopOfParent) {
    Stage s;
    Handle g = s.newGroup();
    Handle a = s.newGroup(g), b = s.newGroup(g), c = s.newGroup(g);
    s.toFront(a);
    // The others keep their order; a goes to the end, which is the top.
    EXPECT_EQ(s.find(g)->children, (std::vector<Handle>{b, c, a}));
}

TEST(Stage, EachImageFileIsResolvedForTheSizeItIsDrawnAt) {
    Stage s;
    int asked = 0;
    // The answer spells out the size asked for, so a node's file shows which request it came from.
    s.setImageResolver([&](const std::string& name, double w, double h) {
        ++asked;
        return name + "@" + std::to_string(static_cast<int>(w)) + "x" + std::to_string(static_cast<int>(h));
    });
    Handle tall = s.newImage({}, "env1.jpg", 400, 700, 800, 1423);
    Handle base = s.newImage({}, "env1.jpg", 400, 600, 800, 1200);
    // Same name and size as tall, so this third object brings no third call.
    Handle button = s.newButton({}, "env1.jpg", 0, 0, 800, 1423, [](Phase) {});
    EXPECT_EQ(s.find(tall)->file, "env1.jpg@800x1423");
    EXPECT_EQ(s.find(base)->file, "env1.jpg@800x1200") << "an earlier size must not stand in for another";
    EXPECT_EQ(s.find(button)->file, "env1.jpg@800x1423");
    EXPECT_EQ(asked, 2) << "the same name and size are resolved once";
    // A new resolver answers afresh.
    s.setImageResolver([](const std::string& name, double, double) { return "other/" + name; });
    // Name and size match tall's, so an answer remembered from the old resolver would show up
    // here.
    EXPECT_EQ(s.find(s.newImage({}, "env1.jpg", 400, 700, 800, 1423))->file, "other/env1.jpg");
}
