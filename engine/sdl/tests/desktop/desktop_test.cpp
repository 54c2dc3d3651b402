// The game's window on a real X server with a window manager (Xvfb and
// openbox), played with real key presses and mouse clicks (xdotool, through
// the server's XTEST extension). Each test starts its own server. The game
// runs in this process on the desktop loop, SdlLoop, so the tests can see
// its scenes, its clock and the mixer; the last ones play the game binary
// itself and see only what it leaves on disk and on the screen.

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "Desktop.hpp"
#include "game/data/QuestionBank.hpp"
#include "game/next/EndDialog.hpp"
#include "game/questions/Reward.hpp"
#include "game/shell/SceneFlow.hpp"
#include "game/start.hpp"

using namespace desktop;
using testing_support::have;
using testing_support::sh;
using testing_support::spawn;
using testing_support::zombiesOf;

namespace {
constexpr int kCheerChannel = kavessa::kCheerChannel;
}  // namespace

TEST_F(Desktop, TheWindowHasItsIconClassTitleAndASmallestReadableSize) {
    open();
    EXPECT_NE(prop(window, "WM_CLASS").find("\"kavessa-trivia\", \"kavessa-trivia\""), std::string::npos)
        << "the menu entry's StartupWMClass";
    EXPECT_NE(prop(window, "_NET_WM_NAME").find("\"Kavessa Trivia\""), std::string::npos);

    // The icon the window manager shows is the game's own, pixel for pixel.
    const std::vector<long long> icon = numbers(prop(window, "_NET_WM_ICON", "32c"));
    engine::sdl::SurfacePtr png(IMG_Load((sdl->assetDir() + "/icon.png").c_str()));
    ASSERT_TRUE(png);
    engine::sdl::SurfacePtr argb(SDL_ConvertSurfaceFormat(png.get(), SDL_PIXELFORMAT_ARGB8888, 0));
    ASSERT_GE(icon.size(), 2u);
    ASSERT_EQ(icon[0], argb->w);
    ASSERT_EQ(icon[1], argb->h);
    ASSERT_EQ(icon.size(), 2u + static_cast<std::size_t>(argb->w) * argb->h);
    std::size_t same = 0;
    for (int y = 0; y < argb->h; ++y) {
        const auto* row =
            reinterpret_cast<const std::uint32_t*>(static_cast<const Uint8*>(argb->pixels) + y * argb->pitch);
        for (int i = 0; i < argb->w; ++i) same += static_cast<std::uint32_t>(icon[2 + y * argb->w + i]) == row[i];
    }
    EXPECT_EQ(same, static_cast<std::size_t>(argb->w) * argb->h);

    // 0.45 pixels per unit: 360 x 540 for the 800 x 1200 content area.
    EXPECT_NE(prop(window, "WM_NORMAL_HINTS").find("minimum size: 360 by 540"), std::string::npos)
        << prop(window, "WM_NORMAL_HINTS");
    const auto before = windowSize();
    xdo("windowsize " + std::to_string(window) + " 160 120");
    ASSERT_TRUE(until([&] { return windowSize() != before; })) << "the window manager resized nothing";
    spin(200);
    look("smallest");
    EXPECT_EQ(session->display.area, (kavessa::ContentArea{800, 1200})) << "the default window is 2:3";
    EXPECT_EQ(windowSize(), (std::pair{360, 540}));
    const Geometry g = geometry(window);
    EXPECT_EQ(g.w, 360);
    EXPECT_EQ(g.h, 540);
    EXPECT_EQ(sdl->renderer().outputWidth(), 360);
}

TEST_F(Desktop, AScreenTallerThanTheDesktopIsFittedOnItAndLaidOutForTheScreenAsked) {
    open(std::pair{1080, 1920});
    look("fitted");
    const Geometry g = geometry(window);
    const std::vector<long long> frame = numbers(prop(window, "_NET_FRAME_EXTENTS"));  // left, right, top, bottom
    ASSERT_EQ(frame.size(), 4u);
    // The window with its frame lies on the desktop, as tall as it holds.
    EXPECT_GE(g.x - frame[0], 0);
    EXPECT_GE(g.y - frame[2], 0) << "the title bar is on the screen";
    EXPECT_LE(g.x + g.w + frame[1], kDesktopW);
    EXPECT_LE(g.y + g.h + frame[3], kDesktopH);
    EXPECT_GE(g.h + frame[2] + frame[3], kDesktopH - 1);
    // At the screen's shape, to a pixel.
    EXPECT_LE(std::abs(g.w * 1920 - g.h * 1080), 1920) << g.w << "x" << g.h;
    // Laid out for the phone asked for: its content area, its art.
    EXPECT_EQ(session->device.screenWidth, 1080);
    EXPECT_EQ(session->device.screenHeight, 1920);
    EXPECT_EQ(session->display.area, (kavessa::ContentArea{800, 1423}));
    EXPECT_EQ(session->display.imageSuffix, "@2x");
    // On the screen, the picture fills the window: no frame drawn for the
    // size it opened at.
    const Grab shown = grab(window, dir / "fitted.xwd");
    ASSERT_EQ(shown.w, g.w);
    ASSERT_EQ(shown.h, g.h);
    EXPECT_EQ(shown.blackLine(), "") << "black on the screen";
    // Drawn at the window's size, the backdrop to every edge.
    const auto px = drawn();
    const int w = sdl->renderer().outputWidth(), h = sdl->renderer().outputHeight();
    ASSERT_EQ(w, g.w);
    ASSERT_EQ(px.size(), static_cast<std::size_t>(w) * h);
    for (int col : {0, w - 1}) {
        int black = 0;
        for (int y = 0; y < h; ++y) black += px[static_cast<std::size_t>(y) * w + col] == 0xff000000;
        EXPECT_LT(black, h) << "column " << col << " is black";
    }
    // Start is where the picture shows it.
    const Geometry before = geometry(window);
    xdo("mousemove --window " + std::to_string(window) + " " + std::to_string(before.w / 2) + " " +
        std::to_string(before.h * (1423 - 200) / 1423) + " click 1");
    EXPECT_TRUE(until([&] { return on("ques1"); })) << scene();
}

TEST_F(Desktop, F11AndAltEnterToggleFullScreenLetterboxedInBlack) {
    open();
    const auto windowed = windowSize();
    for (const std::string key : {"F11", "alt+Return"}) {
        SCOPED_TRACE(key);
        xdo("key " + key);
        auto whole = [&] { return sdl->window().fullscreen() && windowSize() == std::pair{kDesktopW, kDesktopH}; };
        ASSERT_TRUE(until(whole)) << windowSize().first << "x" << windowSize().second;
        look("full-screen");
        const auto px = drawn();
        ASSERT_EQ(px.size(), static_cast<std::size_t>(kDesktopW) * kDesktopH);
        // 800 x 1200 at 800 / 1200 pixels per unit: 533 wide in the middle.
        auto at = [&](int x, int y) { return px[static_cast<std::size_t>(y) * kDesktopW + x]; };
        for (int y : {0, kDesktopH / 2, kDesktopH - 1}) {
            EXPECT_EQ(at(372, y), 0xff000000u) << "left bar";
            EXPECT_NE(at(kDesktopW / 2, y), 0xff000000u) << "the picture";
            EXPECT_EQ(at(kDesktopW - 372, y), 0xff000000u) << "right bar";
        }
        xdo("key " + key);
        ASSERT_TRUE(until([&] { return !sdl->window().fullscreen() && windowSize() == windowed; }));
        EXPECT_EQ(scene(), "start") << "the toggle pressed no button";
        EXPECT_FALSE(eng.scenes.changing());
    }
}

TEST_F(Desktop, AWholeQuestionAndLifelinesFromTheKeyboard) {
    open();
    toQuestion1();
    const auto& q1 = kavessa::questionRecord(1);
    const int wrong = q1.correctAnswer == 1 ? 2 : 1;
    press(digit(wrong));
    ASSERT_TRUE(until([&] { return shaded(); })) << "the wrong answer's panel";
    press("h");
    EXPECT_TRUE(until([&] { return state().Hints == 9; }));
    EXPECT_FALSE(shaded()) << "a hint gives a second chance";
    press(digit(q1.correctAnswer, true));  // the keypad's digits answer too
    ASSERT_TRUE(until([&] { return on("next"); })) << scene();
    look("success");
    // Next slides in for two seconds; Enter takes it once it is there.
    pressUntil("Return", [&] { return on("ques2"); });
    ASSERT_TRUE(on("ques2")) << scene();
    press("ctrl+s");  // the desktop's, not the game's
    spin(200);
    EXPECT_EQ(state().Skips, 10);
    EXPECT_TRUE(on("ques2"));
    press("s");
    EXPECT_TRUE(until([&] { return scene() == "next"; })) << "a Skip leaves like a right answer";
    EXPECT_EQ(state().Skips, 9);
    EXPECT_EQ(boxValue(dir / "data" / "hints.json", "hints"), 9);
}

// On OpenGL the layer waits for a frame with nothing to draw, then is made
// from the stage as it stands: the frame after draws from it, and comes out
// as SDL's plain calls draw the same stage.
TEST_F(Desktop, OnOpenGLTheLayerMadeOnAnIdleFrameDrawsWhatSdlDraws) {
    open();
    if (rendererName() != "opengl") GTEST_SKIP() << "renderer " << rendererName() << ", not opengl";
    toQuestion1();
    spin(300);
    auto& r = sdl->renderer();
    r.dropLayer();
    r.render(eng.stage);  // nothing to compare with yet
    r.render(eng.stage);  // the same again: a layer is due, and waits
    EXPECT_EQ(r.layeredObjects(), 0u) << "made in a drawn frame";
    r.idle(&eng.stage);
    const std::vector<std::uint32_t> game = drawn();
    EXPECT_GT(r.layeredObjects(), 0u) << "not made on the idle frame";
    expectAsSdlDraws(game);
}

// A screen that never stands still (the success screen's stars) gets its
// layer a band a frame on OpenGL, while its frames draw in full: the frame
// after the last band draws from it. Still frames draw each texture's
// mixes of filter, blend and target once, in a corner the next frame
// covers. Either way the frames come out as SDL's plain calls draw the
// same stage.
TEST_F(Desktop, OnOpenGLTheLayerMadeABandAFrameAndTheStillFramesDrawWhatSdlDraws) {
    open();
    if (rendererName() != "opengl") GTEST_SKIP() << "renderer " << rendererName() << ", not opengl";
    toQuestion1();
    spin(300);
    auto& r = sdl->renderer();
    auto expectPlain = [&](const char* when) {
        const std::vector<std::uint32_t> game = drawn();
        EXPECT_GT(r.layeredObjects(), 0u) << when;
        expectAsSdlDraws(game, when);
    };
    r.dropLayer();
    r.render(eng.stage);  // nothing to compare with yet
    int inFull = 0;       // frames drawn in full once the bottom stood
    while (inFull < 30) {
        r.render(eng.stage);
        if (r.layeredObjects() > 0) break;
        ++inFull;
    }
    EXPECT_GT(inFull, 1) << "made whole in a drawn frame";
    ASSERT_LT(inFull, 30) << "never made";
    expectPlain("from the layer made in bands");
    for (int i = 0; i < 60; ++i) r.idle(&eng.stage);
    expectPlain("after still frames");
}

// While a screen fades in on OpenGL, its big bottom is drawn a band a
// frame into the layer as it will stand: the first frame after the fade
// copies it in instead of drawing those pictures, and comes out as SDL's
// plain calls draw the same stage.
TEST_F(Desktop, OnOpenGLAScreenFadingInHasItsLayerMadeAheadAndItsFirstFrameDrawsWhatSdlDraws) {
    open();
    if (rendererName() != "opengl") GTEST_SKIP() << "renderer " << rendererName() << ", not opengl";
    toQuestion1();
    press(digit(kavessa::questionRecord(1).correctAnswer));
    ASSERT_TRUE(until([&] { return on("next"); })) << scene();
    spin(2500);  // the stars in, question 2's pictures made
    auto& r = sdl->renderer();
    eng.scenes.gotoScene(kavessa::questionScene(2), engine::Effect::fade(500));
    for (int frames = 0; frames < 100; ++frames) {
        eng.frame(engine::nextFrameAfter(eng.now()));
        if (!eng.scenes.transition()) break;
        r.render(eng.stage);
    }
    ASSERT_TRUE(on(kavessa::questionScene(2))) << scene();
    const std::vector<std::uint32_t> game = drawn();
    EXPECT_GT(r.layeredObjects(), 0u) << "the first frame after the fade drew its pictures in full";
    expectAsSdlDraws(game);
}

// While a question stands on OpenGL, the success screen's bottom is drawn
// ahead on a frame with nothing to draw: its first frame takes that as its
// layer instead of drawing those pictures, and it and the frames after come
// out as SDL's plain calls draw the same stage.
TEST_F(Desktop, OnOpenGLTheSuccessScreenTakesItsBottomDrawnWhileTheQuestionStood) {
    open();
    if (rendererName() != "opengl") GTEST_SKIP() << "renderer " << rendererName() << ", not opengl";
    toQuestion1();
    spin(1000);  // still frames: its pictures made, then its bottom drawn
    auto& r = sdl->renderer();
    const std::string key = digit(kavessa::questionRecord(1).correctAnswer);
    xdo("keydown " + key);
    spin(60);
    xdo("keyup " + key);
    // Turn by turn: only the screen's first frame can take it.
    bool took = false;
    spin(1000, [&] { took = took || (on("next") && r.tookComingBottom()); });
    ASSERT_TRUE(on("next")) << scene();
    EXPECT_TRUE(took) << "the first frame drew its bottom itself";
    for (int i = 0; i < 3; ++i) {
        eng.frame(engine::nextFrameAfter(eng.now()));
        r.render(eng.stage);
    }
    const std::vector<std::uint32_t> game = drawn();
    EXPECT_GT(r.layeredObjects(), 0u) << "the frames after drew it in full";
    expectAsSdlDraws(game);
}

TEST_F(Desktop, TheDialogsTakeEnterAndEscape) {
    std::ofstream(dir / "data" / "skips.json") << R"({"skips":0})";
    open();
    toQuestion1();
    auto& reward = *session->game().reward_t;
    press("s");  // a Skip at zero
    ASSERT_TRUE(until([&] { return reward.isOpen(); })) << "the out-of-lifelines dialog";
    press("Escape");
    EXPECT_TRUE(until([&] { return !reward.isOpen(); })) << "Escape is Cancel";
    EXPECT_TRUE(on("ques1"));
    press("s");
    ASSERT_TRUE(until([&] { return reward.isOpen(); }));
    press("Return");
    EXPECT_TRUE(until([&] { return on("start"); })) << "Enter is Play: to the title";
    EXPECT_EQ(state().Skips, 10);
    EXPECT_EQ(boxValue(dir / "data" / "skips.json", "skips"), 10);

    // The end of the game: fifty questions in a row would take minutes, so
    // straight to the last one.
    eng.scenes.gotoScene("ques50");
    ASSERT_TRUE(until([&] { return on("ques50"); }));
    press(digit(kavessa::questionRecord(50).correctAnswer));
    ASSERT_TRUE(until([&] { return on("next"); })) << scene();
    auto& end = *session->game().endDialog;
    pressUntil("Return", [&] { return end.isOpen(); });
    ASSERT_TRUE(end.isOpen()) << "Next opens the end-of-game dialog";
    press("Escape");
    EXPECT_FALSE(end.isOpen()) << "Escape is No";
    EXPECT_TRUE(until([&] { return on("ques1"); })) << scene();
}

namespace {

// A way the window goes out of sight, and back: the window manager's
// minimise and activate, or hidden and shown again. (Unmapped from outside,
// SDL takes a window for minimised too; hidden by SDL it is only hidden.)
struct Away {
    const char* name;
    const char* away;  // xdotool's, or null: SDL hides and shows it
    const char* back;
};

void PrintTo(const Away& a, std::ostream* os) { *os << a.name; }

class OutOfSight : public Desktop, public ::testing::WithParamInterface<Away> {};

}  // namespace

TEST_P(OutOfSight, TheSoundPausesAndTheClockStandsStill) {
    const Away& a = GetParam();
    open();
    toQuestion1();
    press(digit(kavessa::questionRecord(1).correctAnswer));
    ASSERT_TRUE(until([&] { return scene() == "next" && Mix_Playing(kCheerChannel); })) << "the cheer";

    // Another window taking the keyboard changes nothing.
    SDL_Window* other = SDL_CreateWindow("other", 0, 0, 200, 200, 0);
    ASSERT_NE(other, nullptr) << SDL_GetError();
    xdo("windowactivate --sync " + std::to_string(x11Window(other)));
    ASSERT_TRUE(until([&] { return (SDL_GetWindowFlags(sdl->window().native()) & SDL_WINDOW_INPUT_FOCUS) == 0; }));
    const engine::Ticks unfocused = eng.now();
    const Uint64 spun = SDL_GetTicks64();
    spin(300);
    EXPECT_FALSE(loop->paused());
    EXPECT_EQ(Mix_Paused(kCheerChannel), 0);
    // Most of the real time (the loop last read the clock a moment ago).
    EXPECT_GT(engine::ticksToMs(eng.now() - unfocused), static_cast<double>(SDL_GetTicks64() - spun) / 2)
        << "the clock runs on";
    SDL_DestroyWindow(other);

    if (a.away) {
        xdo(std::string(a.away) + " --sync " + std::to_string(window));
    } else {
        SDL_HideWindow(sdl->window().native());
    }
    ASSERT_TRUE(until([&] { return loop->paused(); })) << a.name;
    EXPECT_EQ(Mix_Paused(kCheerChannel), 1) << "the cheer waits";
    EXPECT_TRUE(Mix_Playing(kCheerChannel));
    const engine::Ticks stopped = eng.now();
    const auto timers = eng.nextTimer();
    spin(1000);
    EXPECT_EQ(eng.now(), stopped) << "the clock stands still";
    EXPECT_EQ(eng.nextTimer(), timers) << "no timer fired";
    EXPECT_EQ(Mix_Paused(kCheerChannel), 1);

    const Uint64 back = SDL_GetTicks64();
    if (a.back) {
        xdo(std::string(a.back) + " " + std::to_string(window));
    } else {
        SDL_ShowWindow(sdl->window().native());
    }
    ASSERT_TRUE(until([&] { return !loop->paused(); })) << "shown again";
    EXPECT_EQ(Mix_Paused(kCheerChannel), 0) << "the cheer plays on";
    spin(300);
    // From the same moment: no more game time than real time since it came
    // back (and a frame), none of the second away made up for.
    const double ran = engine::ticksToMs(eng.now() - stopped);
    EXPECT_GT(ran, 0.0);
    EXPECT_LE(ran, static_cast<double>(SDL_GetTicks64() - back) + 1000.0 / 30) << "the time away is made up for";
}

INSTANTIATE_TEST_SUITE_P(Desktop, OutOfSight,
                         ::testing::Values(Away{"Minimised", "windowminimize", "windowactivate --sync"},
                                           Away{"Hidden", nullptr, nullptr}),
                         [](const ::testing::TestParamInfo<Away>& row) { return std::string(row.param.name); });

TEST_F(Desktop, TheGameItselfFittedShowsItsPictureStartsByMouseTakesKeysAndClosesByItsFrame) {
    const fs::path data = dir / "data";
    pid_t game = spawn({KAVESSA_BINARY, "--screen", "1080x1920", "--data-dir", data.string()},
                       {{"SDL_AUDIODRIVER", "dummy"}}, (dir / "console.txt").string());
    const testing_support::StopAtEnd stopGame{game};
    const unsigned long id = gameWindow();
    ASSERT_NE(id, 0u) << "no window of class kavessa-trivia";
    // Nothing happens on the title but its first frames: those must show
    // the whole picture at the size the window was fitted to.
    Grab shown;
    for (int i = 0; i < 30 && (shown.w == 0 || !shown.blackLine().empty()); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        shown = grab(id, dir / "title.xwd");
    }
    const Geometry g = geometry(id);
    EXPECT_LT(g.h, 1920);
    EXPECT_EQ(shown.h, g.h);
    EXPECT_EQ(shown.blackLine(), "") << "black on the screen";
    // Start, by mouse: its middle is 200 units above the bottom of 1423.
    xdo("windowactivate --sync " + std::to_string(id));
    xdo("mousemove --window " + std::to_string(id) + " " + std::to_string(g.w / 2) + " " +
        std::to_string(g.h * 1223 / 1423) + " click 1");
    // S once question 1 has faded in.
    EXPECT_EQ(pressUntilSaved("s", data / "skips.json", "skips", 9), 9) << "S used a Skip";
    closeAndExpectExit(game, id, dir / "console.txt");
    std::ifstream console(dir / "console.txt");
    const std::string text((std::istreambuf_iterator<char>(console)), {});
    EXPECT_EQ(text.find("cannot"), std::string::npos) << text;
}

TEST_F(Desktop, AMessageBoxPausesTheGameWhileItIsOpen) {
    open();
    toQuestion1();
    press(digit(kavessa::questionRecord(1).correctAnswer));
    ASSERT_TRUE(until([&] { return scene() == "next" && Mix_Playing(kCheerChannel); })) << "the cheer";
    // The box blocks this thread, so another one answers it, a second after
    // it shows, as a player reading it would; it only runs X tools.
    const std::string title = "A box to read";
    int pausedWhileOpen = -1;
    std::thread player([&] {
        unsigned long box = 0;
        for (int i = 0; i < 500 && box == 0; ++i) {
            box = windowTitled(title);
            if (box == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (box == 0) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(1000));
        pausedWhileOpen = Mix_Paused(kCheerChannel);
        sh("xdotool windowactivate --sync " + std::to_string(box) + " key Return");
    });
    const engine::Ticks before = eng.now();
    const Uint64 shownAt = SDL_GetTicks64();
    const bool shown = loop->showMessage(title, "Read me.");
    const Uint64 open = SDL_GetTicks64() - shownAt;
    player.join();
    ASSERT_TRUE(shown) << SDL_GetError();
    ASSERT_GE(open, 1000u) << "the box was answered";
    EXPECT_EQ(pausedWhileOpen, 1) << "the cheer waits while the box is open";
    EXPECT_FALSE(loop->paused()) << "and the game goes on after it";
    spin(100);
    EXPECT_EQ(Mix_Paused(kCheerChannel), 0);
    EXPECT_TRUE(Mix_Playing(kCheerChannel)) << "from where it was";
    // No more game time than the real time outside the box (and a frame).
    const double ran = engine::ticksToMs(eng.now() - before);
    const double outside = static_cast<double>(SDL_GetTicks64() - shownAt - open);
    EXPECT_GT(ran, 0.0);
    EXPECT_LE(ran, outside + 1000.0 / 30) << "the time the box was open is made up for";
}

namespace {

// A share that fails, as the player meets it: the key pressed on the title,
// the tool put first on the game's PATH (or not there at all), and the box
// and text it must bring.
struct FailingShare {
    const char* name;
    const char* key;
    const char* tool;
    const char* script;  // the stand-in's lines; null: no such tool; "": not executable
    const char* title;
    std::string text;
};

void PrintTo(const FailingShare& c, std::ostream* os) { *os << c.name; }

class FailedShare : public Desktop, public ::testing::WithParamInterface<FailingShare> {};

}  // namespace

TEST_P(FailedShare, ShowsABoxOverTheGamePutsTheTextOnTheClipboardLeavesNoZombieAndPlaysOn) {
    ASSERT_TRUE(have("xclip")) << "xclip is not installed: scripts/deps.sh --test installs it";
    const FailingShare& c = GetParam();
    // Only the stand-ins on the game's PATH: the desktop's own tools must
    // neither run nor be found.
    const fs::path bin = dir / "bin", data = dir / "data";
    fs::create_directories(bin);
    if (c.script) {
        std::ofstream(bin / c.tool) << "#!/bin/sh\n" << c.script << "\n";
        fs::permissions(bin / c.tool, *c.script ? fs::perms(0755) : fs::perms(0644));
    }
    pid_t game = spawn({KAVESSA_BINARY, "--data-dir", data.string()},
                       {{"SDL_AUDIODRIVER", "dummy"}, {"PATH", bin.string()}}, (dir / "console.txt").string());
    const testing_support::StopAtEnd stopGame{game};
    const unsigned long win = gameWindow();
    ASSERT_NE(win, 0u) << "no window of class kavessa-trivia";
    const std::string id = std::to_string(win);
    xdo("windowactivate --sync " + id);

    // The share key on the title, until the box comes (the title may still
    // be fading in at the first press).
    unsigned long box = 0;
    for (int i = 0; i < 50 && box == 0; ++i) {
        if (i % 10 == 0) xdo(std::string("key ") + c.key);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        box = windowTitled(c.title);
    }
    ASSERT_NE(box, 0u) << "no box titled \"" << c.title << "\"";
    const std::string parent = prop(box, "WM_TRANSIENT_FOR");
    ASSERT_NE(parent.find("# 0x"), std::string::npos) << parent;
    EXPECT_EQ(std::stoul(parent.substr(parent.find("# ") + 2), nullptr, 16), win) << "over the game's window";
    EXPECT_EQ(joined(zombiesOf(game)), "") << "zombies while the box is open";
    look("box");

    xdo("windowactivate --sync " + std::to_string(box));
    xdo("key Return");
    for (int i = 0; i < 300 && windowTitled(c.title) != 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(windowTitled(c.title), 0u) << "Return closes the box";
    // The game serves the clipboard once its loop runs again.
    EXPECT_EQ(sh("timeout 5 xclip -o -selection clipboard 2>&1"), c.text);

    // It plays on: Start, then a Skip saved.
    xdo("windowactivate --sync " + id);
    xdo("key Return");
    EXPECT_EQ(pressUntilSaved("s", data / "skips.json", "skips", 9), 9) << "the game plays on after the box";
    EXPECT_EQ(joined(zombiesOf(game)), "");

    closeAndExpectExit(game, win, dir / "console.txt");
    std::ifstream console(dir / "console.txt");
    std::string line, shares;
    int lines = 0;
    while (std::getline(console, line)) {
        if (line.find("chatter") != std::string::npos) ADD_FAILURE() << "the tool's output on the console: " << line;
        if (line.rfind("share: ", 0) == 0) {
            ++lines;
            shares += line + "\n";
        }
    }
    EXPECT_EQ(lines, 1) << "one console line for the failure:\n" << shares;
}

INSTANTIATE_TEST_SUITE_P(
    Desktop, FailedShare,
    ::testing::Values(FailingShare{"MailProgramFailsWithChatter", "m", "xdg-email",
                                   "echo chatter\nfor i in 1 2 3 4 5 6 7 8; do echo \"chatter $i\" >&2; done\nexit 3",
                                   "Could not open the mail program",
                                   "Subject: " + kavessa::mailSubject() + "\n\n" + kavessa::mailBody()},
                      FailingShare{"MailProgramNotExecutable", "m", "xdg-email", "", "Could not open the mail program",
                                   "Subject: " + kavessa::mailSubject() + "\n\n" + kavessa::mailBody()},
                      FailingShare{"NoMessageProgram", "t", "xdg-open", nullptr, "Could not open the message program",
                                   kavessa::smsBody()}),
    [](const ::testing::TestParamInfo<FailingShare>& row) { return std::string(row.param.name); });
