#include <gtest/gtest.h>

#include "engine/Engine.hpp"
#include "engine/input/Accessible.hpp"

using namespace engine;

namespace {

std::vector<std::string> buttonNames(const AccessibleView& v) {
    std::vector<std::string> out;
    for (const auto& b : v.buttons) out.push_back(b.name + (b.disabled ? " (disabled)" : ""));
    return out;
}

std::vector<std::string> readTexts(const std::vector<ReadableText>& list) {
    std::vector<std::string> out;
    for (const auto& t : list) out.push_back(t.text + (t.heading ? " (heading)" : ""));
    return out;
}

using Strings = std::vector<std::string>;

}  // namespace

TEST(Accessible, NamesAndOrderComeFromTheStageAndItsLabels) {
    Stage s;
    Handle view = s.newGroup(s.sceneLayer());
    s.newImage(view, "backdrop.png", 0, 0, 800, 1200);  // no label: says nothing
    Handle title = s.newImage(view, "title.png", 0, 0, 800, 200);
    s.setLabel(title, "Kavessa Trivia", Reading::Heading);
    Handle counter = s.newText(view, {.text = "1/50"});
    s.setLabel(counter, "Question 1 of 50");
    // Made bottom to top; the reading order is the order drawn, whatever
    // their places on the screen.
    Handle low = s.newButton(view, "template.png", 0, 900, 700, 100, {});
    Handle high = s.newButton(view, "template.png", 0, 100, 700, 100, {});
    s.setLabelledBy(low, s.newText(view, {.text = "Paris"}));
    s.setLabelledBy(high, s.newText(view, {.text = "Rome"}));
    Handle skip = s.newButton(view, "skips.png", 0, 1000, 100, 100, {});
    s.setLabel(skip, "Skip, 9 left");
    s.newButton(view, "email.png", 0, 1100, 70, 70, {});  // nothing to go by but its image
    Handle count = s.newText(view, {.text = "9"});
    s.setLabel(count, "9 skips left", Reading::Status);
    s.newText(view, {.text = "Incorrect Answer!"});

    const AccessibleView v = accessibleView(s, false);
    EXPECT_EQ(buttonNames(v), (Strings{"Paris", "Rome", "Skip, 9 left", "email"}));
    EXPECT_EQ(readTexts(v.texts), (Strings{"Kavessa Trivia (heading)", "Question 1 of 50", "Incorrect Answer!"}))
        << "a button's own text is in its name, not read apart";
    EXPECT_EQ(readTexts(v.statuses), (Strings{"9 skips left"}));

    // A label over a button follows its text.
    s.setText(s.find(low)->labelledBy, "Lyon");
    EXPECT_EQ(accessibleView(s, false).buttons[0].name, "Lyon");

    // A button brought to the front is read after the others, as drawn.
    s.toFront(low);
    EXPECT_EQ(buttonNames(accessibleView(s, false)), (Strings{"Rome", "Skip, 9 left", "email", "Lyon"}));
}

TEST(Accessible, OnlyWhatATapCouldReach) {
    Stage s;
    Handle view = s.newGroup(s.sceneLayer());
    s.newButton(view, "a.png", 0, 0, 10, 10, {});
    Handle b = s.newButton(view, "b.png", 0, 0, 10, 10, {});
    Handle c = s.newButton(view, "c.png", 0, 0, 10, 10, {});
    Handle d = s.newButton(view, "d.png", 0, 0, 10, 10, {});
    s.newText(view, {.text = "under"});
    s.newButton(s.aheadLayer(), "ahead.png", 0, 0, 10, 10, {});  // made ahead, never shown
    s.edit(b)->enabled = false;
    s.edit(c)->visible = false;
    s.edit(d)->opacity = 0;
    EXPECT_EQ(buttonNames(accessibleView(s, false)), (Strings{"a", "b (disabled)"}));
    EXPECT_EQ(accessibleView(s, true), AccessibleView{}) << "nothing at all during a change of scene";

    // A dialog: only what is inside the topmost modal group, texts too.
    Handle dialog = s.newGroup();
    s.edit(dialog)->modal = true;
    s.newText(dialog, {.text = "You are down to Zero!"});
    s.newButton(dialog, "play.png", 0, 0, 10, 10, {});
    Handle above = s.newGroup();  // a group above it that is not modal counts for nothing
    s.newButton(above, "other.png", 0, 0, 10, 10, {});
    AccessibleView v = accessibleView(s, false);
    EXPECT_EQ(buttonNames(v), (Strings{"play"}));
    EXPECT_EQ(readTexts(v.texts), (Strings{"You are down to Zero!"}));

    s.edit(dialog)->visible = false;
    EXPECT_EQ(buttonNames(accessibleView(s, false)), (Strings{"a", "b (disabled)", "other"}));
}

TEST(Accessible, APressByHandleKeepsEveryTouchRule) {
    Engine e;
    std::vector<std::string> got;
    auto rec = [&](const char* who) {
        return [&got, who](Phase p) {
            static constexpr const char* kPhase[] = {"began", "moved", "ended", "cancelled"};
            got.push_back(std::string(who) + " " + kPhase[static_cast<int>(p)]);
        };
    };
    Handle view = e.stage.newGroup(e.stage.sceneLayer());
    Handle a = e.stage.newButton(view, "a.png", 0, 0, 100, 100, rec("a"));
    Handle off = e.stage.newButton(view, "b.png", 200, 0, 100, 100, rec("off"));
    e.stage.edit(off)->enabled = false;

    e.pressDown(a);
    e.pressDown(off);  // one press at a time: the first is still down
    e.pressUp();
    e.pressUp();
    EXPECT_EQ(got, (Strings{"a began", "a ended"}));

    got.clear();
    e.pressDown(off);
    e.stage.edit(off)->enabled = true;
    e.pressUp();
    EXPECT_EQ(got, Strings{}) << "a disabled button takes no press, even enabled before it comes up";

    // A button moved out from under the press is released elsewhere.
    e.pressDown(a);
    e.stage.edit(a)->x = 500;
    e.pressUp();
    EXPECT_EQ(got, (Strings{"a began", "a cancelled"}));

    got.clear();
    Handle dialog = e.stage.newGroup();
    e.stage.edit(dialog)->modal = true;
    e.pressDown(off);
    e.pressUp();
    EXPECT_EQ(got, Strings{}) << "shut off by a dialog";
}
