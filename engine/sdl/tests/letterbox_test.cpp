// The letterbox must cover every pixel of the content area. A content area
// made to a phone's shape is a fraction of a unit longer than the screen,
// and once its edge fell on a fraction of a pixel the software renderer
// left the last column black. Each screen here shows the title's and a
// question's full-screen backdrops, drawn by the real renderer, and no
// column or row inside the content area may be black from end to end; the
// bars of a window resized out of shape, and the strips under a phone's
// insets, stay black whatever moves beyond the content area.

#include <SDL.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <random>

#include "engine/os/PosixFiles.hpp"
#include "engine/sdl/SdlPlatform.hpp"
#include "game/boot.hpp"

namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t kBlack = 0xff000000;

struct Frame {
    int w = 0, h = 0;
    std::vector<std::uint32_t> px;
    [[nodiscard]] std::uint32_t at(int x, int y) const { return px[static_cast<std::size_t>(y) * w + x]; }
    [[nodiscard]] bool blackColumn(int x) const {
        for (int y = 0; y < h; ++y)
            if (at(x, y) != kBlack) return false;
        return true;
    }
    [[nodiscard]] bool blackRow(int y) const {
        for (int x = 0; x < w; ++x)
            if (at(x, y) != kBlack) return false;
        return true;
    }
};

struct Game {
    explicit Game(std::pair<int, int> screen, engine::Insets insets = {}) {
        std::string error;
        opened = sdl.open(kavessa::identity(), {screen, true, "letterbox test"}, error);
        EXPECT_TRUE(opened) << error;
        if (!opened) return;
        if (insets != engine::Insets{}) sdl.setInsets(insets, screen.first, screen.second);
        dir = fs::temp_directory_path() / ("kavessa-letterbox-" + std::to_string(std::random_device{}()));
        engine::Platform p = sdl.platform();
        p.files = &files;
        p.dataDir = dir.string();
        eng.log.setConsoleSink([](const std::string&) {});
        session = kavessa::boot(eng, p, {5});
    }
    ~Game() {
        session.reset();
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    Frame frame() {
        auto& r = sdl.renderer();
        r.render(eng.stage);
        return {r.outputWidth(), r.outputHeight(), r.readPixels()};
    }
    void play(double ms) {
        const engine::Ticks end = eng.now() + engine::msToTicks(ms);
        while (eng.now() + engine::kFrameTicks <= end) eng.frame(engine::nextFrameAfter(eng.now()));
    }
    // Start, and the fade to question 1 played out.
    void toQuestion() {
        const double w = session->display.area.width, h = session->display.area.height;
        eng.touch(0, engine::Phase::Began, w / 2, h - 200);
        play(50);
        eng.touch(0, engine::Phase::Ended, w / 2, h - 200);
        play(700);
        ASSERT_EQ(eng.scenes.current(), "ques1");
    }

    engine::Engine eng;
    engine::SdlPlatform sdl{&eng.log};
    engine::PosixFileSystem files;
    fs::path dir;
    std::unique_ptr<kavessa::Session> session;
    bool opened = false;
};

bool builtAssets(const Game& g) { return fs::exists(g.sdl.assetDir() + "/startPage.png"); }

}  // namespace

TEST(Letterbox, FullScreenBackdropsLeaveNoBlackColumnOrRow) {
    struct Row {
        std::pair<int, int> screen;
        std::optional<std::pair<int, int>> window;  // resized to, as on a desktop
    };
    // The phones of the report, a taller one, two whose content area has
    // the screen's shape exactly, and a phone's window scaled down to fit a
    // desktop, a pixel off its shape.
    for (const Row& row : {Row{{1080, 1920}, {}}, Row{{750, 1334}, {}}, Row{{1125, 2436}, {}}, Row{{640, 960}, {}},
                           Row{{1536, 2048}, {}}, Row{{1080, 1920}, std::pair{435, 775}}}) {
        const auto size = row.window.value_or(row.screen);
        SCOPED_TRACE(std::to_string(size.first) + "x" + std::to_string(size.second));
        Game g(row.screen);
        if (!g.opened) return;
        if (!builtAssets(g)) GTEST_SKIP() << "no built assets beside the test";
        if (row.window) {
            SDL_SetWindowSize(g.sdl.window().native(), size.first, size.second);
            SDL_PumpEvents();  // the renderer takes the new size from the window's event
        }
        for (int scene = 0; scene < 2; ++scene) {
            if (scene == 1) g.toQuestion();
            const Frame f = g.frame();
            ASSERT_EQ(f.w, size.first);
            ASSERT_EQ(f.h, size.second);
            for (int x = 0; x < f.w; ++x) ASSERT_FALSE(f.blackColumn(x)) << "column " << x << " of " << f.w;
            for (int y = 0; y < f.h; ++y) ASSERT_FALSE(f.blackRow(y)) << "row " << y << " of " << f.h;
        }
    }
}

TEST(Letterbox, AResizedWindowKeepsBlackBarsAndCoversTheContentBetween) {
    // Wider and taller than the content's shape, by amounts that put the
    // content's edges on fractions of a pixel.
    for (auto size : {std::pair{1201, 1920}, {1080, 2201}}) {
        SCOPED_TRACE(std::to_string(size.first) + "x" + std::to_string(size.second));
        Game g({1080, 1920});
        if (!g.opened) return;
        if (!builtAssets(g)) GTEST_SKIP() << "no built assets beside the test";
        g.toQuestion();
        SDL_SetWindowSize(g.sdl.window().native(), size.first, size.second);
        SDL_PumpEvents();  // the renderer takes the new size from the window's event
        const Frame f = g.frame();
        ASSERT_EQ(f.w, size.first);
        ASSERT_EQ(f.h, size.second);
        // A column or row lies inside the content area when both its edges do.
        auto inside = [&](double px, double py) { return g.sdl.renderer().toContent(px, py).inside; };
        int bars = 0;
        for (int x = 0; x < f.w; ++x) {
            const bool in = inside(x, f.h / 2.0) && inside(x + 1, f.h / 2.0);
            if (!in) ++bars;
            EXPECT_EQ(f.blackColumn(x), !in) << "column " << x;
        }
        for (int y = 0; y < f.h; ++y) {
            const bool in = inside(f.w / 2.0, y) && inside(f.w / 2.0, y + 1);
            if (!in) ++bars;
            EXPECT_EQ(f.blackRow(y), !in) << "row " << y;
        }
        EXPECT_GT(bars, 100) << "the window was resized out of the content's shape";
    }
}

TEST(Letterbox, NothingShowsInTheBarsOrUnderTheInsetsWhileStarsAndNextFlyIn) {
    struct Row {
        const char* what;
        std::pair<int, int> screen;
        engine::Insets insets;                      // of the screen
        std::optional<std::pair<int, int>> window;  // resized to, as on a desktop
    };
    // Next slides in from the left of the content area and the stars rise
    // from below it: a window wider than the picture has bars beside it, a
    // taller one below it; a phone's notch and home indicator, upright and
    // turned, have strips of their own.
    const Row rows[] = {
        {"wide window", {1080, 1920}, {}, std::pair{1400, 700}},
        {"tall window", {1080, 1920}, {}, std::pair{1080, 2600}},
        {"phone, upright", {1125, 2436}, {132, 0, 102, 0}, {}},
        {"phone, landscape", {2436, 1125}, {0, 132, 63, 132}, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Game g(row.screen, row.insets);
        if (!g.opened) return;
        if (!builtAssets(g)) GTEST_SKIP() << "no built assets beside the test";
        if (row.window) {
            SDL_SetWindowSize(g.sdl.window().native(), row.window->first, row.window->second);
            SDL_PumpEvents();
        }
        // The content area is the safe rectangle's.
        const engine::PixelRect safe = engine::safeRect(row.screen.first, row.screen.second, row.insets);
        const kavessa::ContentArea area = kavessa::contentArea(safe.width, safe.height);
        EXPECT_EQ(g.session->display.area.width, area.width);
        EXPECT_EQ(g.session->display.area.height, area.height);
        const double h = area.height;

        g.toQuestion();
        // Question 1's right answer is the second.
        g.eng.touch(0, engine::Phase::Began, 400, h - 550);
        g.eng.touch(0, engine::Phase::Ended, 400, h - 550);
        g.play(700);
        ASSERT_EQ(g.eng.scenes.current(), "next");
        const engine::PixelRect pic = g.sdl.renderer().pictureRect();
        if (!row.window) {
            // The picture lies in the safe rectangle, as wide or as high.
            EXPECT_GE(pic.x, safe.x);
            EXPECT_GE(pic.y, safe.y);
            EXPECT_LE(pic.x + pic.width, safe.x + safe.width);
            EXPECT_LE(pic.y + pic.height, safe.y + safe.height);
            EXPECT_TRUE(pic.width >= safe.width - 1 || pic.height >= safe.height - 1)
                << pic.width << "x" << pic.height << " in " << safe.width << "x" << safe.height;
        }
        for (double t : {0.0, 100.0, 300.0, 500.0}) {
            g.play(t);
            const Frame f = g.frame();
            int drawnOutside = 0;
            for (int y = 0; y < f.h; ++y) {
                for (int x = 0; x < f.w; ++x) {
                    const bool in = x >= pic.x && y >= pic.y && x < pic.x + pic.width && y < pic.y + pic.height;
                    if (!in && f.at(x, y) != kBlack) ++drawnOutside;
                }
            }
            EXPECT_EQ(drawnOutside, 0) << "pixels drawn outside the picture after " << t << " ms more";
        }
        // A touch under an inset touches nothing.
        if (row.insets.top > 0) {
            EXPECT_FALSE(g.sdl.renderer().toContent(row.screen.first / 2.0, 10).inside);
        }
        if (row.insets.left > 0) {
            EXPECT_FALSE(g.sdl.renderer().toContent(10, row.screen.second / 2.0).inside);
        }
    }
}
