// The renderer keeps what stays put at the bottom of the picture in a layer
// of its own. Whatever it keeps, every frame must come out exactly as when
// every object is drawn afresh: each frame of a whole success screen, its
// fades in and out and the next question is drawn both ways and compared
// pixel for pixel.

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/sdl/SdlPlatform.hpp"
#include "game/config.hpp"
#include "game/data/QuestionBank.hpp"
#include "support/TestGame.hpp"

namespace {

namespace fs = std::filesystem;

struct Drawn : ::testing::Test {
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(platform.open({std::make_pair(640, 960), true, "layer test"}, error)) << error;
        assets = platform.basePath() + "assets";
        if (!fs::exists(assets + "/env1.jpg")) GTEST_SKIP() << "no built assets beside the test";
        platform.setAssetDir(assets);
        platform.setFontFile("marker felt", "fonts/ComicNeue-Bold.otf");
        platform.setFontFile("chalkduster", "fonts/CabinSketch-Bold.ttf");
        platform.setContentSize(800, 1200);
        game = std::make_unique<testing_support::TestGame>();
        auto& stage = game->engine.stage;
        stage.setTextMeasurer(&platform);
        stage.setImageResolver([](const std::string& name) { return name; });
        game->start();
        frame();
    }
    // One frame as the desktop loop draws it, then the same stage drawn
    // with no layer: the two pictures must be the same.
    void frame() {
        auto& stage = game->engine.stage;
        platform.setLayerCache(true);
        platform.render(stage);
        const std::vector<std::uint32_t> layeredPixels = platform.readPixels();
        if (platform.layeredObjects() > 0) ++layered;
        platform.setLayerCache(false);
        platform.render(stage);
        const std::vector<std::uint32_t> direct = platform.readPixels();
        ++frames;
        ASSERT_FALSE(direct.empty());
        ASSERT_TRUE(layeredPixels == direct)
            << "frame " << frames << " at " << engine::ticksToMs(game->engine.now()) << " ms";
    }
    void play(double ms) {
        const engine::Ticks end = game->engine.now() + engine::msToTicks(ms);
        while (game->engine.now() + engine::kFrameTicks <= end && !HasFatalFailure()) {
            game->engine.frame((game->engine.now() / engine::kFrameTicks + 1) * engine::kFrameTicks);
            frame();
        }
    }
    void tap(const std::string& name) {
        const auto at = game->place(name);
        ASSERT_TRUE(at) << name;
        game->touch(engine::Phase::Began, at->x, at->y);
        play(1000.0 / 30);
        game->touch(engine::Phase::Ended, at->x, at->y);
    }

    engine::SdlPlatform platform;
    std::string assets;
    std::unique_ptr<testing_support::TestGame> game;
    int frames = 0, layered = 0;
};

}  // namespace

TEST_F(Drawn, EveryFrameWithTheLayerIsTheFrameDrawnInFull) {
    tap("start");  // the fade to question 1
    play(300);
    tap("answer" + std::to_string(kavessa::questionRecord(1).correctAnswer));
    play(2100);  // the whole celebration
    tap("answer1");  // Continue: the fade to question 2
    play(600);
    const int k = kavessa::questionRecord(2).correctAnswer;
    tap("answer" + std::to_string(k % 4 + 1));  // a wrong answer: its button turns red
    play(100);
    EXPECT_GT(frames, 90);
    EXPECT_GT(layered, 50) << "the success screen's backdrop, photo and panel come from the layer";
}
