/*
 * Pins down which names make a scene and how entering scenes changes the stored level and the set
 * of loaded scenes. Except for the name check, each test walks a fresh TestGame through gotoScene
 * calls, so the order of the jumps decides which purges and level values follow.
 */
#include <gtest/gtest.h>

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
