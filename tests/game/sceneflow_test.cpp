#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "engine/automation/Dump.hpp"
#include "game/config.hpp"
#include "game/shell/SceneFlow.hpp"
#include "support/TestGame.hpp"

using testing_support::TestGame;

TEST(SceneFlow, FiftyTwoNamesAndNoOthers) {
    TestGame t;
    for (int n = 1; n <= 50; ++n) {
        EXPECT_EQ(kavessa::questionNumber("ques" + std::to_string(n)), n);
        EXPECT_NE(kavessa::makeScene(*t.game, "ques" + std::to_string(n)), nullptr);
    }
    EXPECT_NE(kavessa::makeScene(*t.game, "start"), nullptr);
    EXPECT_NE(kavessa::makeScene(*t.game, "next"), nullptr);
    // A whole-name match is required: ques07, ques1x and the trailing blank would slip through a
    // lenient number parse or a prefix test.
    for (const char* bad : {"ques0", "ques51", "ques07", "ques", "ques1x", "Ques1", "ques-1", "start ", ""})
        EXPECT_EQ(kavessa::makeScene(*t.game, bad), nullptr) << bad;
}

TEST(SceneFlow, LevelIsWrittenOnlyWhenAQuestionSceneLoads) {
    TestGame t;
    t.start();
    t.engine.scenes.gotoScene("ques7");
    EXPECT_EQ(t.game->state.level, 7);
    EXPECT_FALSE(t.engine.scenes.isLoaded("start")) << "a question's create purges the title";
    t.engine.scenes.gotoScene("next");
    EXPECT_EQ(t.game->state.level, 7) << "the success screen keeps the number";
    EXPECT_EQ(t.engine.scenes.loaded(), std::vector<std::string>{"next"}) << "its enter purged the questions";
    t.engine.scenes.gotoScene("ques8");
    EXPECT_EQ(t.game->state.level, 8);
    t.engine.scenes.gotoScene("start");
    EXPECT_EQ(t.engine.scenes.loaded(), std::vector<std::string>{"start"})
        << "the title's create purges the success scene and every question";
    EXPECT_EQ(t.game->state.level, 8);
    // Going from 8 back to 1 shows that the level follows the scene entered and is no running
    // maximum.
    t.engine.scenes.gotoScene("ques1");
    EXPECT_EQ(t.game->state.level, 1);
}

TEST(SceneFlow, PurgesOfScenesNotLoadedLeaveNoTrace) {
    TestGame t;
    t.start();
    t.engine.scenes.gotoScene("ques3");
    t.engine.scenes.gotoScene("next");
    auto purges = t.events("purge");
    ASSERT_EQ(purges.size(), 2u) << "start by question 3, question 3 by the success screen";
    EXPECT_EQ(purges[0]["scene"], "start");
    EXPECT_EQ(purges[1]["scene"], "ques3");
}

namespace {
// The files a stage shows: its pictures by their plain names and the
// fonts of its texts.
void filesShown(const nlohmann::json& nodes, std::set<std::string>& out) {
    for (const auto& n : nodes) {
        if (n.contains("image")) out.insert(n["image"].get<std::string>());
        if (n.contains("font")) {
            for (const auto& f : kavessa::kFontFiles)
                if (f.font == n["font"].get<std::string>()) out.emplace(f.file);
        }
        if (n.contains("children")) filesShown(n["children"], out);
    }
}
}  // namespace

// A page downloads the files group by group and lets a touch through once
// the groups of the screens it can lead to are in: each screen's files
// must come in those groups (the title's in the first), or it is drawn
// before they come.
TEST(SceneFlow, EveryScreensFilesComeBeforeATouchCanLeadThere) {
    const auto groups = kavessa::filesInOrder();
    auto groupOf = [&](const std::string& f) {
        for (std::size_t g = 0; g < groups.size(); ++g)
            if (std::find(groups[g].begin(), groups[g].end(), f) != groups[g].end()) return static_cast<int>(g);
        return -1;
    };
    TestGame t;
    t.start();
    // The road of a game: each screen reached by a touch on the one before.
    std::string before;
    for (const std::string scene : {"start", "ques1", "next", "ques2", "next", "ques37"}) {
        if (scene != "start") t.engine.scenes.gotoScene(scene);
        t.wait(2500);  // the success screen's stars and button all in
        const int upTo = before.empty() ? 0 : kavessa::lastGroupAfter(before);
        std::set<std::string> shown;
        filesShown(engine::dumpStage(t.engine.stage), shown);
        ASSERT_FALSE(shown.empty()) << scene;
        for (const std::string& f : shown) {
            const int g = groupOf(f);
            EXPECT_GE(g, 0) << f << " of " << scene << " comes in no group";
            EXPECT_LE(g, upTo) << f << " of " << scene << " may come after a touch leads there";
        }
        before = scene;
    }
    for (const char* sound : {"click.mp3", "cheers.mp3"}) EXPECT_LE(groupOf(sound), 1) << sound;
}
