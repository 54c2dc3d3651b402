// The renderer takes shortcuts: it keeps what stays put at the bottom of
// the picture in a layer, keeps images at the size they are drawn, copies
// opaque images instead of blending them and draws rounded rectangles from
// a texture. Whatever it keeps, every frame must come out exactly as SDL
// draws it with its plain calls: each frame of the screens below is drawn
// both ways and compared pixel for pixel.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <thread>

#include "engine/automation/Dump.hpp"
#include "engine/os/PosixFiles.hpp"
#include "engine/sdl/SdlPlatform.hpp"
#include "engine/sdl/tests/PictureDifference.hpp"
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
        fs::create_directories(dir);
        // No Skips left: touching Skip opens the out-of-lifelines dialog.
        std::ofstream(dir / "skips.json") << "{\"skips\": 0}";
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
    // with SDL's plain calls: the two pictures must be the same.
    void frame() {
        auto& r = sdl.renderer();
        r.setLayerCache(true);
        r.setShortcuts(true);
        r.render(eng.stage);
        if (!compare) return;
        const std::vector<std::uint32_t> game = r.readPixels();
        if (r.layeredObjects() > 0) ++layered;
        if (r.drewInPart()) ++inPart;
        if (r.tookComingBottom()) ++tookComing;
        r.setLayerCache(false);
        r.setShortcuts(false);
        r.render(eng.stage);
        const std::vector<std::uint32_t> plain = r.readPixels();
        ++frames;
        ASSERT_FALSE(plain.empty());
        ASSERT_EQ(game.size(), plain.size());
        ASSERT_EQ(pictureDifference(game, plain, 640), "")
            << "frame " << frames << " at " << engine::ticksToMs(eng.now()) << " ms";
    }
    void play(double ms) {
        const engine::Ticks end = eng.now() + engine::msToTicks(ms);
        while (eng.now() + engine::kFrameTicks <= end && !HasFatalFailure()) {
            eng.frame(engine::nextFrameAfter(eng.now()));
            frame();
            // At the desktop loop's pace, the workers decoding ahead get the
            // time between frames they get in play.
            if (paced) std::this_thread::sleep_for(std::chrono::milliseconds(1000 / 30));
        }
    }
    // Frames with nothing to draw, as the loop has them while a screen
    // stands, at its pace: the workers decode what comes next meanwhile.
    void stand(double ms) {
        eng.stage.clearChanged();  // as the last frame drew it
        sdl.renderer().setLayerCache(true);
        sdl.renderer().setShortcuts(true);
        const engine::Ticks end = eng.now() + engine::msToTicks(ms);
        while (eng.now() + engine::kFrameTicks <= end) {
            eng.frame(engine::nextFrameAfter(eng.now()));
            ASSERT_FALSE(eng.stage.changed()) << "the screen does not stand";
            sdl.renderer().idle(&eng.stage);
            std::this_thread::sleep_for(std::chrono::milliseconds(1000 / 30));
        }
    }
    // Where the shown object of that name is, as the dump places it.
    [[nodiscard]] testing_support::Rect at(const std::string& name) const {
        const auto r = testing_support::placeOf(engine::dumpStage(eng.stage), name);
        EXPECT_TRUE(r) << name << " is not shown";
        return r.value_or(testing_support::Rect{});
    }
    void tap(const std::string& name) {
        const auto r = at(name);
        eng.touch(0, engine::Phase::Began, r.x, r.y);
        play(1000.0 / 30);
        eng.touch(0, engine::Phase::Ended, r.x, r.y);
    }
    void press(const std::string& name) {  // "began" only, as the lifelines act
        const auto r = at(name);
        eng.touch(0, engine::Phase::Began, r.x, r.y);
    }
    // A tap with no frame drawn, as a script's taps between its frames.
    void tapUndrawn(const std::string& name) {
        const auto r = at(name);
        eng.touch(0, engine::Phase::Began, r.x, r.y);
        eng.touch(0, engine::Phase::Ended, r.x, r.y);
    }
    // Frames run but not drawn, as a script runs them.
    void skipAhead(double ms) {
        const engine::Ticks end = eng.now() + engine::msToTicks(ms);
        while (eng.now() + engine::kFrameTicks <= end) eng.frame(engine::nextFrameAfter(eng.now()));
    }
    bool shows(const std::string& name) const {
        bool found = false;
        eng.stage.draw([&](const engine::Node& n, const engine::Placement&) { found |= n.name == name; });
        return found;
    }
    static std::string answer(int q, bool right) {
        const int k = kavessa::questionRecord(q).correctAnswer;
        return "answer" + std::to_string(right ? k : k % 4 + 1);
    }

    engine::Engine eng;
    engine::SdlPlatform sdl{&eng.log};
    engine::PosixFileSystem files;
    fs::path dir;
    std::unique_ptr<kavessa::Session> session;
    int frames = 0, layered = 0, inPart = 0, tookComing = 0;
    bool compare = true;
    bool paced = false;  // frames back to back unless a test needs the workers' time
};

}  // namespace

// With the layer made once the bottom is drawn alike twice, and the
// browser's way: its big objects put in it on each screen's first frame,
// and each frame drawn only where it differs from the one before, over
// what that left on the output.
struct DrawnEntering : Drawn, ::testing::WithParamInterface<bool> {};

TEST_P(DrawnEntering, SuccessScreenFadesAndAWrongAnswerAreDrawnAsSdlDrawsThem) {
    sdl.renderer().setBakeOnEntry(GetParam());
    sdl.renderer().setKeptOutput(GetParam());
    tap("start");  // the fade to question 1
    play(300);
    tap(answer(1, true));
    play(2100);      // the whole celebration
    tap("answer1");  // Continue: the fade to question 2
    play(600);
    tap(answer(2, false));  // its button turns red, the dark panel comes
    play(300);
    press("remove");  // the panel goes
    play(100);
    EXPECT_GT(frames, 100);
    EXPECT_GT(layered, 50) << "the success screen's backdrop, photo and panel come from the layer";
    if (GetParam()) {
        EXPECT_GT(inPart, 30) << "the stars, sparks and Next redrawn where they move";
    }
}

INSTANTIATE_TEST_SUITE_P(Layer, DrawnEntering, ::testing::Bool(),
                         [](const auto& p) { return p.param ? "OnEntry" : "OnceAlike"; });

// While a question stands, the success screen's bottom (its backdrop,
// photo and panel) is drawn ahead into a layer, and the success screen's
// first frame takes it instead of drawing them: only when that bottom is
// the one the screen draws, and every frame still as SDL draws it. The
// coming bottom is changed behind the game's back to show a layer taken
// for a bottom it is not.
TEST_F(Drawn, TheSuccessScreensBottomDrawnAheadIsTakenOnlyWhereItIsAlike) {
    struct Case {
        const char* what;
        std::function<void(engine::Node&)> change;  // of the coming bottom's objects, by name
        bool taken;
    };
    const Case cases[] = {
        {"as the game makes it", [](engine::Node&) {}, true},
        {"its photo fainter",
         [](engine::Node& n) {
             if (n.name == "d1") n.opacity = 0.3;
         },
         false},
        {"its panel moved",
         [](engine::Node& n) {
             if (n.name == "panel") n.y += 1;
         },
         false},
        {"its backdrop tinted",
         [](engine::Node& n) {
             if (n.name == "bg1") n.tint = engine::Color{1, 0.5, 1};
         },
         false},
    };
    sdl.renderer().setBakeOnEntry(true);
    sdl.renderer().setKeptOutput(true);
    tap("start");
    play(600);
    for (int q = 1; q <= static_cast<int>(std::size(cases)) && !HasFatalFailure(); ++q) {
        const Case& c = cases[q - 1];
        SCOPED_TRACE(c.what);
        const engine::Node* coming = eng.stage.find(eng.stage.comingBottom());
        ASSERT_TRUE(coming);
        ASSERT_EQ(coming->children.size(), 3u) << "the backdrop, the photo and the panel";
        for (engine::Handle h : std::vector<engine::Handle>(coming->children)) c.change(*eng.stage.edit(h));
        play(100);  // the frame that change makes
        stand(500);
        tookComing = 0;
        tap(answer(q, true));
        play(300);  // the entry, its layer topped up, the first star flying
        EXPECT_EQ(tookComing, c.taken ? 1 : 0);
        skipAhead(1800);
        tapUndrawn("answer1");  // the fade to the next question
        skipAhead(600);
    }
}

TEST_F(Drawn, DialogsAndTheTitleAgainAreDrawnAsSdlDrawsThem) {
    tap("start");
    play(300);
    press("skip");  // at zero: the out-of-lifelines dialog
    play(200);
    ASSERT_TRUE(shows("playText"));
    tap("cancel");
    play(100);
    press("skip");
    play(100);
    tap("play");  // back to the title at once
    play(200);
    ASSERT_TRUE(shows("bgTitle"));
    tap("start");
    skipAhead(300);
    for (int q = 1; q < kavessa::kQuestionCount; ++q) {
        tapUndrawn(answer(q, true));
        skipAhead(2100);
        tapUndrawn("answer1");
        skipAhead(600);
    }
    tap(answer(kavessa::kQuestionCount, true));
    play(2100);
    tap("answer1");  // Continue after question 50: the end-of-game dialog
    play(200);
    ASSERT_TRUE(shows("yesText"));
    tap("yes");  // the fade to question 1
    play(600);
    EXPECT_TRUE(shows("answer1Text"));
    EXPECT_GT(frames, 100);
}

TEST_F(Drawn, ImagesOfPurgedScenesAreFreedSoMemoryStaysFlat) {
    compare = false;
    tap("start");
    play(300);
    std::vector<std::size_t> held;  // at the end of each success screen
    for (int q = 1; q <= 8 && !HasFatalFailure(); ++q) {
        tap(answer(q, true));
        play(1800);
        // The screen's last frames at the loop's pace, so the next question's
        // pictures are made ahead at every count, not when a race allows.
        paced = true;
        play(300);
        paced = false;
        held.push_back(sdl.renderer().imageBytes());
        tap("answer1");  // Continue
        play(600);
    }
    ASSERT_EQ(held.size(), 8u);
    // Questions 1 to 4 show four photos in turn, 5 to 8 the same four
    // again: what is held does not grow with the questions played.
    EXPECT_EQ(held[7], held[3]);
    for (std::size_t q = 1; q < held.size(); ++q) EXPECT_LE(held[q], held[0]) << "after question " << q + 1;
}

TEST_F(Drawn, TheNextQuestionsImagesAreMadeWhileTheSuccessScreenStands) {
    compare = false;
    paced = true;
    tap("start");
    play(600);
    tap(answer(1, true));
    play(2100);
    const std::size_t before = sdl.renderer().imageBytes();
    tap("answer1");  // Continue: the fade to question 2, past its middle
    play(300);
    ASSERT_EQ(eng.scenes.current(), "ques2");
    // Question 2's photo (a full-screen copy, 640 x 960 x 4 bytes) and its
    // buttons were made before the fade began: nothing of that size comes.
    const std::size_t quarterScreen = 640 * 960;
    EXPECT_LT(sdl.renderer().imageBytes(), before + quarterScreen);
}
