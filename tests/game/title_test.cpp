/*
 * Checks the title screen's layout, its Start button and its two share buttons. The layout is
 * compared for three content sizes; the other tests touch fixed points on the default size, so
 * those points have to move with the layout. Start reacts in two steps, growing on Began and
 * starting the fade on Ended, while the share buttons each leave a request in the event log.
 */
#include <gtest/gtest.h>

#include "game/config.hpp"
#include "game/start.hpp"
#include "support/TestGame.hpp"

using engine::Phase;
using testing_support::TestGame;

namespace {
struct Box {
    double left, top, right, bottom;
};
// Treats x and y as the centre and leaves the scale out, so it gives the unscaled box.
Box area(const engine::Node* n) {
    return {n->x - n->width / 2, n->y - n->height / 2, n->x + n->width / 2, n->y + n->height / 2};
}
// Finds a drawn node by its picture. The last one drawn wins if several match, and the result is
// null if none does.
const engine::Node* byImage(TestGame& t, const std::string& image) {
    const engine::Node* found = nullptr;
    t.engine.stage.draw([&](const engine::Node& n, const engine::Placement&) {
        if (n.image == image) found = &n;
    });
    return found;
}
}  // namespace

TEST(Title, GeometryOnAnyContentSize) {
    struct Row {
        double w, h, startLeft, startTop, shareLeft, mailTop, smsTop;
    };
    // Start is centred with its top 260 above the bottom, as in 1423 - 260 = 1163; the share
    // column is at w - 120, its buttons at h - 305 and h - 165.
    for (const Row r : {Row{800, 1200, 200, 940, 680, 895, 1035}, Row{800, 1423, 200, 1163, 680, 1118, 1258},
                        Row{900, 1200, 250, 940, 780, 895, 1035}}) {
        SCOPED_TRACE(std::to_string(r.w) + "x" + std::to_string(r.h));
        TestGame t(r.w, r.h);
        t.start();
        auto s = area(t.node("start"));
        EXPECT_DOUBLE_EQ(s.left, r.startLeft);
        EXPECT_DOUBLE_EQ(s.top, r.startTop);
        EXPECT_DOUBLE_EQ(s.right - s.left, 400);
        EXPECT_DOUBLE_EQ(s.bottom - s.top, 120);
        auto mail = area(byImage(t, "email.png"));
        auto sms = area(byImage(t, "text.png"));
        EXPECT_DOUBLE_EQ(mail.left, r.shareLeft);
        EXPECT_DOUBLE_EQ(mail.top, r.mailTop);
        EXPECT_DOUBLE_EQ(mail.right - mail.left, 70);
        EXPECT_DOUBLE_EQ(sms.left, r.shareLeft);
        EXPECT_DOUBLE_EQ(sms.top, r.smsTop);
        EXPECT_DOUBLE_EQ(sms.bottom - sms.top, 70);

        const engine::Node* title = t.node("bgTitle");
        EXPECT_DOUBLE_EQ(title->y, r.h / 2 - 10);
        EXPECT_DOUBLE_EQ(t.node("bg")->opacity, 0.8);
        EXPECT_DOUBLE_EQ(t.node("d1")->opacity, 0.2);
        EXPECT_EQ(t.node("d1")->image, "lorvik5.jpg");
        // Bottom to top: bg, bgTitle, d1, Start, mail, SMS.
        const auto& kids = t.engine.stage.find(t.engine.scenes.view("start"))->children;
        ASSERT_EQ(kids.size(), 6u);
        EXPECT_EQ(t.engine.stage.find(kids[0])->name, "bg");
        EXPECT_EQ(t.engine.stage.find(kids[2])->name, "d1");
        EXPECT_EQ(t.engine.stage.find(kids[5])->image, "text.png");
    }
}

TEST(Title, StartGrowsOnEveryBeganAndFadesToQuestionOneOnEnded) {
    TestGame t;
    t.start();
    t.touch(Phase::Began, 400, 1000);
    t.touch(Phase::Ended, 10, 10);  // released elsewhere: cancelled
    EXPECT_DOUBLE_EQ(t.node("start")->scaleX, 1.2);
    t.touch(Phase::Began, 400, 1000);
    // Growth multiplies the current scale, and the cancelled touch did not undo it: 1.2 * 1.2 =
    // 1.44.
    EXPECT_DOUBLE_EQ(t.node("start")->scaleX, 1.44);
    EXPECT_DOUBLE_EQ(t.node("start")->scaleY, 1.44);
    EXPECT_EQ(t.events("sound").size(), 2u);
    EXPECT_EQ(t.events("sound")[0]["name"], "click");
    EXPECT_TRUE(t.events("scene").size() == 1) << "no change yet";

    t.touch(Phase::Ended, 400, 1000);
    ASSERT_TRUE(t.engine.scenes.transition());
    EXPECT_EQ(t.engine.scenes.transition()->to, "ques1");
    EXPECT_EQ(t.engine.scenes.transition()->ms, 200);
    // Already 1 while the fade is running, because the question scene loads as the change begins.
    EXPECT_EQ(t.game->state.level, 1);

    t.tap(400, 1000);  // during the fade: nothing
    // The centre of the mail button, 680 + 35 and 895 + 35; the empty mail list below shows that
    // the tap was dropped.
    t.tap(715, 930);
    t.wait(300);
    EXPECT_EQ(t.engine.scenes.current(), "ques1");
    EXPECT_FALSE(t.engine.scenes.transition());
    EXPECT_EQ(t.events("scene").size(), 2u);
    EXPECT_TRUE(t.events("mail").empty());
    EXPECT_FALSE(t.engine.scenes.isLoaded("start")) << "question 1 purged the title scene";
}

TEST(Title, ShareRequestsCarryTheExactTexts) {
    TestGame t;
    t.start();
    t.tap(715, 930);   // mail
    t.tap(715, 1070);  // SMS
    auto mail = t.events("mail");
    auto sms = t.events("sms");
    ASSERT_EQ(mail.size(), 1u);
    ASSERT_EQ(sms.size(), 1u);
    const std::string link(kavessa::storeLink);
    EXPECT_EQ(mail[0]["to"], "");
    EXPECT_EQ(mail[0]["subject"], "Are you in the Kavessa Navy?");
    EXPECT_EQ(mail[0]["body"], "You think you know Kavessa, iTunes- " + link);
    EXPECT_EQ(mail[0]["attachment"], (t.dir / "Screenshot.png").string());
    // Not the mail text reused: this one has a question mark after the name and a second blank
    // after the dash.
    EXPECT_EQ(sms[0]["body"], "Are you in the Kavessa Navy?  You think you know Kavessa?, iTunes-  " + link);
    EXPECT_EQ(t.events("sound").size(), 2u);
    EXPECT_EQ(t.engine.scenes.current(), "start");
}
