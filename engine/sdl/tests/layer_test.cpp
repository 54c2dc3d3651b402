// The renderer keeps what stays put at the bottom of the picture in a layer
// of its own. Whatever it keeps, every frame must come out exactly as when
// every object is drawn afresh: each frame of a whole success screen, its
// fades in and out and the next question is drawn both ways and compared
// pixel for pixel.

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "engine/automation/Dump.hpp"
#include "engine/os/PosixFiles.hpp"
#include "engine/sdl/SdlPlatform.hpp"
#include "game/boot.hpp"
#include "game/data/QuestionBank.hpp"
#include "support/Placement.hpp"

namespace {

namespace fs = std::filesystem;

struct Drawn : ::testing::Test {
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(sdl.open(kavessa::identity(), {std::make_pair(640, 960), true, "layer test"}, error)) << error;
        if (!fs::exists(sdl.assetDir() + "/env1.jpg")) GTEST_SKIP() << "no built assets beside the test";
        dir = fs::temp_directory_path() / ("kavessa-layer-" + std::to_string(std::random_device{}()));
        engine::Platform p = sdl.platform();
        p.files = &files;
        p.dataDir = dir.string();
        eng.log.setConsoleSink([](const std::string&) {});
        session = kavessa::boot(eng, p, {1234});
        frame();
    }
    void TearDown() override {
        session.reset();
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    // One frame as the desktop loop draws it, then the same stage drawn
    // with no layer: the two pictures must be the same.
    void frame() {
        auto& r = sdl.renderer();
        r.setLayerCache(true);
        r.render(eng.stage);
        const std::vector<std::uint32_t> layeredPixels = r.readPixels();
        if (r.layeredObjects() > 0) ++layered;
        r.setLayerCache(false);
        r.render(eng.stage);
        const std::vector<std::uint32_t> direct = r.readPixels();
        ++frames;
        ASSERT_FALSE(direct.empty());
        ASSERT_TRUE(layeredPixels == direct) << "frame " << frames << " at " << engine::ticksToMs(eng.now()) << " ms";
    }
    void play(double ms) {
        const engine::Ticks end = eng.now() + engine::msToTicks(ms);
        while (eng.now() + engine::kFrameTicks <= end && !HasFatalFailure()) {
            eng.frame(engine::nextFrameAfter(eng.now()));
            frame();
        }
    }
    // A tap on the shown object of that name, found as the dump places it.
    void tap(const std::string& name) {
        const auto at = testing_support::placeOf(engine::dumpStage(eng.stage), name);
        ASSERT_TRUE(at) << name;
        eng.touch(0, engine::Phase::Began, at->x, at->y);
        play(1000.0 / 30);
        eng.touch(0, engine::Phase::Ended, at->x, at->y);
    }

    engine::Engine eng;
    engine::SdlPlatform sdl{&eng.log};
    engine::PosixFileSystem files;
    fs::path dir;
    std::unique_ptr<kavessa::Session> session;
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
