// The player's requests of the system, through the binary's options:
// less motion and more contrast change what is drawn, never when
// anything of the rules happens.
#include <gtest/gtest.h>

#include "e2e/Run.hpp"
#include "game/data/QuestionBank.hpp"

using namespace e2e;

namespace {

const Layout kPhone{800, 1200};

struct Requests : ::testing::Test {
    Requests() : dir(tempDir("requests")) {}
    ~Requests() override { fs::remove_all(dir); }
    fs::path dir;
};

bool anyNamed(const nlohmann::json& objects, const std::string& prefix) {
    for (const auto& o : objects) {
        if (o.value("name", "").starts_with(prefix) && o.value("visible", true)) return true;
        if (o.contains("children") && anyNamed(o["children"], prefix)) return true;
    }
    return false;
}

}  // namespace

// From question 5 (so the entry asks for an advertisement) to the success
// screen: frames 0 to 3, frames where the stars land and burst, then every
// frame around 2000 ms until Next has been tapped.
TEST_F(Requests, LessMotionPutsTheStarsInPlaceAndKeepsEveryTime) {
    const auto& r = kavessa::questionRecord(5);
    std::string script = kPhone.toQuestion(5) + kPhone.tapAnswer(r.correctAnswer);
    int elapsed = 0;  // since entry
    auto until = [&](int ms) {
        script += "wait " + std::to_string(ms - elapsed) + "\n";
        elapsed = ms;
    };
    for (int f = 0; f < 4; ++f) {
        script += "dump f" + std::to_string(f) + ".json\n";
        until(elapsed + 33);
    }
    for (int at : {450, 750, 1050}) {
        until(at);
        script += "dump at" + std::to_string(at) + ".json\n";
    }
    until(1900);
    for (int f = 0; f < 8; ++f) script += "dump n" + std::to_string(f) + ".json\nwait 33\n";
    script += kPhone.tapContinue() + "wait 600\ndump end.json\n";

    struct Seen {
        int enabledAt = -1;  // the first of the frames around 2000 ms with Next usable
        nlohmann::json events;
    };
    auto runWith = [&](std::vector<std::string> extra) {
        // Each run in a folder of its own: the same counts to start from.
        const fs::path own = dir / std::to_string(extra.size());
        fs::create_directories(own);
        auto res = play(own, script, "640x960", std::move(extra));
        EXPECT_EQ(res.status, 0) << res.err;
        Seen s;
        for (int f = 0; f < 8 && s.enabledAt < 0; ++f) {
            auto d = res.dump("n" + std::to_string(f) + ".json");
            const auto* next = find(view(d, "next"), "answer1");
            if (next && (*next)["enabled"] == true) s.enabledAt = d["time_ms"];
        }
        s.events = res.dump("end.json")["events"];
        EXPECT_EQ(res.dump("end.json")["scene"], "ques6");
        return std::pair{s, res};
    };

    auto [plain, plainRun] = runWith({});
    auto [still, stillRun] = runWith({"--reduce-motion"});
    ASSERT_GT(plain.enabledAt, 0);
    EXPECT_EQ(still.enabledAt, plain.enabledAt) << "Next takes a tap at the same moment";
    // The cheer, the advertisement, every scene change and save: the same
    // log, event for event and millisecond for millisecond.
    EXPECT_EQ(still.events, plain.events);
    EXPECT_FALSE(events(stillRun.dump("end.json"), "ad_show").empty());

    for (int f = 0; f < 4; ++f) {
        SCOPED_TRACE(f);
        auto d = stillRun.dump("f" + std::to_string(f) + ".json");
        EXPECT_EQ(d["preferences"]["reduced_motion"], true);
        const auto& v = view(d, "next");
        for (int n = 1; n <= 3; ++n) {
            const auto* star = find(v, "star" + std::to_string(n));
            const auto* slot = find(v, "slot" + std::to_string(n));
            ASSERT_TRUE(star && slot);
            EXPECT_EQ((*star)["x"], (*slot)["x"]);
            EXPECT_EQ((*star)["y"], (*slot)["y"]);
            EXPECT_EQ((*star)["visible"], true);
        }
        // Next is not shown sliding: hidden until it takes a tap, then in place.
        EXPECT_EQ((*find(v, "answer1"))["visible"], false);
        // Without the request the stars start off the screen.
        auto p = plainRun.dump("f" + std::to_string(f) + ".json");
        EXPECT_NE((*find(view(p, "next"), "star2"))["y"], (*find(v, "star2"))["y"]);
    }
    for (int at : {450, 750, 1050}) {
        SCOPED_TRACE(at);
        const std::string name = "at" + std::to_string(at) + ".json";
        EXPECT_TRUE(anyNamed(view(plainRun.dump(name), "next"), "ball")) << "the plain run bursts here";
        EXPECT_FALSE(anyNamed(view(stillRun.dump(name), "next"), "ball"));
        EXPECT_FALSE(anyNamed(view(stillRun.dump(name), "next"), "flash"));
    }
    auto shown = stillRun.dump("n7.json");  // past 2000 ms
    const auto* next = find(view(shown, "next"), "answer1");
    EXPECT_EQ((*next)["x"], 400.0);
    EXPECT_EQ((*next)["visible"], true);
}

// With more contrast every text has a plate and the wrong answer chosen a
// mark beside it, which goes with the answer when Remove takes it; without,
// neither.
TEST_F(Requests, MoreContrastPlatesEveryTextAndMarksTheWrongAnswer) {
    const auto& r = kavessa::questionRecord(1);
    const int wrong = r.removeAnswer;  // the answer Remove takes is a wrong one
    const std::string script = kPhone.tapStart() + kPhone.tapAnswer(wrong) + "dump lost.json\n" +
                               kPhone.useLifeline(1) + "dump removed.json\n";
    auto res = play(dir, script, "640x960", {"--more-contrast"});
    ASSERT_EQ(res.status, 0) << res.err;
    auto lost = res.dump("lost.json");
    EXPECT_EQ(lost["preferences"]["more_contrast"], true);
    int texts = 0;
    std::function<void(const nlohmann::json&)> walk = [&](const nlohmann::json& objects) {
        for (const auto& o : objects) {
            if (o["type"] == "text") {
                ++texts;
                EXPECT_TRUE(o.contains("plate")) << o["name"];
            }
            if (o.contains("children")) walk(o["children"]);
        }
    };
    walk(view(lost, "ques1"));
    EXPECT_GE(texts, 10);
    const std::string mark = "answer" + std::to_string(wrong) + "Mark";
    const auto* m = find(view(lost, "ques1"), mark);
    ASSERT_TRUE(m);
    const auto* answer = find(view(lost, "ques1"), "answer" + std::to_string(wrong));
    EXPECT_EQ((*m)["y"], (*answer)["y"]);
    EXPECT_LT((*m)["x"].get<double>(), (*answer)["x"].get<double>() - 350) << "beside it, on its left";
    EXPECT_FALSE(find(view(res.dump("removed.json"), "ques1"), mark)) << "gone with its answer";

    fs::create_directories(dir / "plain");
    auto plain = play(dir / "plain", script, "640x960");
    ASSERT_EQ(plain.status, 0) << plain.err;
    auto plainLost = plain.dump("lost.json");
    EXPECT_FALSE(find(view(plainLost, "ques1"), mark));
    EXPECT_EQ(plainLost["preferences"]["more_contrast"], false);
    EXPECT_EQ(plainLost.dump().find("\"plate\""), std::string::npos);
}
