/*
 * Checks the game from the outside: a test writes a script, runs the real binary on it through
 * play or run, and judges the result by the exit status, standard error, the JSON dumps, the
 * screenshots and the files under data. Where a run should succeed, its status is asserted before
 * its dumps are parsed, because a dump is there only if the script got that far. Runs inside one
 * test share a directory, so what one run saves is the starting state of the next unless the test
 * deletes it.
 */
#include <gtest/gtest.h>

#include <tuple>

#include "e2e/Run.hpp"
#include "game/config.hpp"
#include "support/Files.hpp"

using namespace e2e;

// GoogleTest builds a new fixture for each test, so no test sees another's saves. The destructor
// also runs when an ASSERT returns early from the test body, so the directory goes away then too.
struct Binary : ::testing::Test {
    Binary() : dir(tempDir("run")) {}
    ~Binary() override { fs::remove_all(dir); }
    fs::path dir;
};

TEST_F(Binary, ContentAreaAndImagesForEachScreen) {
    // screen is the text given to --screen, w and h the size the dump must report. They differ in
    // the last row: 1920x1080 is reported as 1080 x 1920. cw and ch are the content area.
    struct Row {
        const char* screen;
        int w, h, cw, ch;
        const char* suffix;
        const char* shape;  // of the full-screen pictures' files
    };
    // The content sizes fit one rule: the smallest area of the screen's shape that holds 800 x
    // 1200, rounded up. 1080x1920 is 800 wide and 800 * 1920 / 1080 = 1422.2, so 1423 high;
    // 1536x2048 is squarer, so it is 1200 high and 1200 * 1536 / 2048 = 900 wide.
    for (const Row r : {Row{"640x960", 640, 960, 800, 1200, "", ""}, Row{"750x1334", 750, 1334, 800, 1423, "", "-9x16"},
                        Row{"1080x1920", 1080, 1920, 800, 1423, "@2x", "-9x16"},
                        Row{"1125x2436", 1125, 2436, 800, 1733, "@2x", "-9x19.5"},
                        Row{"1536x2048", 1536, 2048, 900, 1200, "@2x", "-3x4"},
                        Row{"1920x1080", 1080, 1920, 800, 1423, "@2x", "-9x16"}}) {
        SCOPED_TRACE(r.screen);
        auto res = play(dir, "dump d.json\n", r.screen);
        ASSERT_EQ(res.status, 0) << res.err;
        auto d = res.dump("d.json");
        EXPECT_EQ(d["screen"]["width"], r.w);
        EXPECT_EQ(d["screen"]["height"], r.h);
        EXPECT_EQ(d["content"]["width"], r.cw);
        EXPECT_EQ(d["content"]["height"], r.ch);
        // The suffix follows pixels per content unit: 750 / 800 is below one and takes the plain
        // art, 1080 / 800 = 1.35 takes the @2x art.
        EXPECT_EQ(d["image_suffix"], r.suffix);
        auto* bg = find(d["stage"], "bg");
        // An ASSERT rather than an EXPECT, because find gives null for an absent name and the next
        // lines dereference the pointer.
        ASSERT_TRUE(bg);
        EXPECT_EQ((*bg)["image"], "startPage.png");
        EXPECT_EQ((*bg)["width"], r.cw);
        // The real asset build has every full-screen picture in this shape.
        for (auto [name, stem, ext] :
             {std::tuple{"bg", "startPage", ".png"}, {"bgTitle", "title", ".png"}, {"d1", "lorvik5", ".jpg"}}) {
            auto* n = find(d["stage"], name);
            ASSERT_TRUE(n) << name;
            EXPECT_EQ((*n)["file"], std::string(stem) + r.shape + r.suffix + ext) << name;
        }
        // A button has no shapes: only the density counts.
        auto* start = find(d["stage"], "start");
        ASSERT_TRUE(start);
        EXPECT_EQ((*start)["file"], std::string("start") + r.suffix + ".png");
    }
}

TEST_F(Binary, InsetsLeaveTheSafeRectangleTheGameLaysOutIn) {
    // A phone's notch and home indicator: the content area is the safe
    // rectangle's, the dump names it, and touches land by it.
    const Layout L{800, 1566};
    // The first and third insets come off the height: 2436 - 132 - 102 = 2202, and 2202 * 800 /
    // 1125 = 1565.9 gives the 1566 of L. The tap on Start is written in those units, so reaching
    // ques1 shows that touches are measured from the safe rectangle.
    auto r = play(dir, "dump title.json\n" + L.tapStart() + "dump q1.json\n", "1125x2436", {"--insets", "132,0,102,0"});
    ASSERT_EQ(r.status, 0) << r.err;
    auto d = r.dump("title.json");
    EXPECT_EQ(d["screen"], (nlohmann::json{{"width", 1125}, {"height", 2436}}));
    EXPECT_EQ(d["safe_area"], (nlohmann::json{{"x", 0}, {"y", 132}, {"width", 1125}, {"height", 2202}}));
    EXPECT_EQ(d["content"], (nlohmann::json{{"width", 800}, {"height", 1566}}));
    EXPECT_EQ(r.dump("q1.json")["scene"], "ques1");
    // Without insets the safe rectangle is the screen.
    auto plain = play(dir, "dump d.json\n", "640x960");
    ASSERT_EQ(plain.status, 0) << plain.err;
    EXPECT_EQ(plain.dump("d.json")["safe_area"], (nlohmann::json{{"x", 0}, {"y", 0}, {"width", 640}, {"height", 960}}));
    // Insets that leave nothing of the screen are refused before anything is saved.
    fs::remove_all(dir / "data");
    // The second and fourth insets come off the width: 400 + 300 = 700 is more than the screen's
    // 640.
    auto none = play(dir, "quit\n", "640x960", {"--insets", "0,400,0,300"});
    EXPECT_EQ(none.status, 2);
    EXPECT_NE(none.err.find("--insets leave nothing of the 640x960 screen"), std::string::npos) << none.err;
    // This means something only because data was deleted just above; the earlier runs of this test
    // used the same directory.
    EXPECT_FALSE(fs::exists(dir / "data" / "skips.json"));
}

TEST_F(Binary, BadOptionsAndScriptLinesExitTwoAndSaveNothing) {
    auto badLine = play(dir, "wait 100\n\n\n\n\n\ntapp 1 2\n");
    EXPECT_EQ(badLine.status, 2);
    EXPECT_NE(badLine.err.find("line 7: unknown command \"tapp\""), std::string::npos) << badLine.err;
    EXPECT_FALSE(fs::exists(dir / "data" / "skips.json")) << "checked before start-up";

    // Goes through run, since play would put its own valid --screen first.
    auto badOption = run(dir, "quit\n", {"--headless", "--screen", "big"});
    EXPECT_EQ(badOption.status, 2);
    EXPECT_NE(badOption.err.find("--screen"), std::string::npos) << badOption.err;
    auto unknown = run(dir, "quit\n", {"--fullscreen"});
    EXPECT_EQ(unknown.status, 2);
    EXPECT_NE(unknown.err.find("unknown option \"--fullscreen\""), std::string::npos) << unknown.err;
}

TEST_F(Binary, BoxesAreSeededSavedAndReadBack) {
    auto first = play(dir, "dump a.json\n");
    ASSERT_EQ(first.status, 0) << first.err;
    auto a = first.dump("a.json");
    // With no data directory yet, each of the three boxes is created with its starting count,
    // which makes three saves.
    EXPECT_EQ(events(a, "save").size(), 3u);
    EXPECT_EQ(slurp(dir / "data" / "hints.json"), "{\"hints\":10}\n");
    // The stream is a temporary, so it is closed and its text written by the end of the statement,
    // before the next launch reads it.
    std::ofstream(dir / "data" / "removes.json") << "{\"removes\": 3}";
    std::ofstream(dir / "data" / "skips.json") << "not json";
    auto second = play(dir, "dump b.json\n");
    ASSERT_EQ(second.status, 0) << second.err;
    auto b = second.dump("b.json");
    EXPECT_EQ(b["state"]["Removes"], 3);
    EXPECT_EQ(b["state"]["Skips"], 10);
    EXPECT_EQ(b["state"]["level"], nullptr);
    // Only the unreadable skips box is written again, with the default of 10. The edited removes
    // and the untouched hints are read back and cause no save.
    ASSERT_EQ(events(b, "save").size(), 1u);
    EXPECT_EQ(events(b, "save")[0]["box"], "skips");
    EXPECT_TRUE(fs::exists(dir / "data" / "skips.json.bad"));
    EXPECT_NE(second.err.find("skips.json.bad"), std::string::npos);
}

TEST_F(Binary, StartFadesToQuestionOneAndShotsArePictures) {
    auto r = play(dir,
                  "shot title.png\n" + Layout{800, 1423}.tap(Layout{800, 1423}.start()) +
                      "dump fading.json\n"
                      "wait 300\n"
                      "dump q1.json\n"
                      "shot q1.png\n",
                  "1080x1920");
    ASSERT_EQ(r.status, 0) << r.err;
    // No wait stands between the tap and this dump, so it catches the fade under way: scene and
    // level already name question one while transition is still set.
    auto fading = r.dump("fading.json");
    EXPECT_EQ(fading["scene"], "ques1");
    EXPECT_EQ(fading["transition"]["to"], "ques1");
    EXPECT_EQ(fading["transition"]["ms"], 200);
    EXPECT_EQ(fading["state"]["level"], 1);
    auto q1 = r.dump("q1.json");
    EXPECT_EQ(q1["transition"], nullptr);
    // The title scene has been unloaded by the end of the 200 ms fade, which the wait of 300
    // outlasts.
    EXPECT_EQ(q1["loaded"], nlohmann::json::array({"ques1"}));
    auto scenes = events(q1, "scene");
    ASSERT_EQ(scenes.size(), 2u);
    EXPECT_EQ(scenes[1]["from"], "start");
    EXPECT_EQ(scenes[1]["effect"], "fade");
    // 333 - 300 leaves 33 ms for the tap, so the shot and the dump before it add nothing to the
    // game's clock.
    EXPECT_EQ(q1["time_ms"], 333) << "the tap's frame and the wait";
    // A PNG of the whole screen.
    EXPECT_EQ(testing_support::pngSize(slurp(dir / "title.png")), std::make_pair(1080, 1920));
}

// Calls run directly, because play would add --headless. The relative data directory works since
// run changes into dir first.
TEST_F(Binary, RealWindowUnderXvfb) {
    const auto window = windowEnv();
    if (!window) GTEST_SKIP() << "Xvfb is not installed";
    // A real X window on the SDL x11 driver, with the dummy audio driver so
    // a machine without a sound card still runs it.
    auto r = run(dir, "shot title.png\n" + Layout{}.tapStart() + "dump d.json\n",
                 {"--screen", "640x960", "--data-dir", "data"}, KAVESSA_BINARY, *window);
    ASSERT_EQ(r.status, 0) << r.err;
    auto d = r.dump("d.json");
    EXPECT_EQ(d["scene"], "ques1");
    EXPECT_EQ(d["screen"]["width"], 640);
    // The window's picture: its size, and as much detail as the same title
    // drawn headless (a black or empty frame compresses to a few KB).
    const std::string shown = slurp(dir / "title.png");
    EXPECT_EQ(testing_support::pngSize(shown), std::make_pair(640, 960));
    ASSERT_EQ(play(dir, "shot headless.png\n").status, 0);
    // Both pictures show the title at 640 x 960, play's default size, so their compressed sizes
    // can be compared. Half leaves room for differences in drawing.
    EXPECT_GT(shown.size(), fs::file_size(dir / "headless.png") / 2) << "the window's shot is nearly empty";
}

TEST_F(Binary, PlatformOptionPicksTheAdvertisingId) {
    // The space in the second name reaches the game intact because run puts each argument in
    // single quotes.
    for (const std::string platform : {"Android", "iPhone OS"}) {
        auto r = play(dir, "dump d.json\n", "640x960", {"--platform", platform});
        ASSERT_EQ(r.status, 0) << r.err;
        auto d = r.dump("d.json");
        EXPECT_EQ(d["platform"], platform);
        auto init = events(d, "ad_init");
        ASSERT_EQ(init.size(), 1u);
        EXPECT_EQ(init[0]["provider"], "vungle");
        EXPECT_EQ(init[0]["app_id"],
                  std::string(platform == "Android" ? kavessa::adAppIdAndroid : kavessa::adAppIdOther))
            << "the build's id for the platform";
    }
}

TEST_F(Binary, TextThatIsNotUtf8IsDumpedReplacedNotCrashedOn) {
    auto r = play(dir, "dump d.json\n", "640x960", {"--platform", "\xff\xfe"});
    ASSERT_EQ(r.status, 0) << r.err;
    // Each of the two invalid bytes becomes one U+FFFD, which is EF BF BD in UTF-8. Raw bytes in
    // the dump would make the JSON parser throw.
    EXPECT_EQ(r.dump("d.json")["platform"], "\xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST_F(Binary, TheLayoutIsWhereTheDumpsPutTheButtons) {
    // Each screen with buttons, dumped: the layout's point for a button must
    // be the centre the dump gives that name.
    struct Screen {
        const char* size;
        Layout layout;
    };
    for (const Screen s :
         {Screen{"640x960", {800, 1200}}, Screen{"1080x1920", {800, 1423}}, Screen{"1536x2048", {900, 1200}}}) {
        SCOPED_TRACE(s.size);
        const Layout& L = s.layout;
        // Clears the counts left by the previous screen's run, so each size starts from the same
        // state.
        fs::remove_all(dir / "data");
        fs::create_directories(dir / "data");
        std::ofstream(dir / "data" / "hints.json") << "{\"hints\": 0}";  // so the dialog opens
        // One run visits every screen with buttons. Hint at zero opens the dialog and Cancel
        // returns to question 1, so the tapStart that toQuestion begins with is cut off: Start has
        // been tapped already.
        const std::string script = "dump title.json\n" + L.tapStart() + "dump question.json\n" + L.useLifeline(2) +
                                   "dump dialog.json\n" + L.tap(L.cancel()) +
                                   L.toQuestion(50).substr(L.tapStart().size()) +
                                   L.tapAnswer(kavessa::questionRecord(50).correctAnswer) +
                                   "wait 2100\ndump success.json\n" + L.tapContinue() + "dump end.json\n";
        auto r = play(dir, script, s.size);
        ASSERT_EQ(r.status, 0) << r.err;
        using Point = std::pair<double, double>;
        // Each row is a dump, a name in it and the point the layout computes. On the success
        // screen the name answer1 belongs to the continue button: on 800 x 1200 it is at (400,
        // 965), while the question's answer1 is at (400, 500).
        const std::vector<std::tuple<const char*, std::string, Point>> buttons = {
            {"title.json", "start", L.start()},
            {"question.json", "answer1", L.answer(1)},
            {"question.json", "answer2", L.answer(2)},
            {"question.json", "answer3", L.answer(3)},
            {"question.json", "answer4", L.answer(4)},
            {"question.json", "skip", L.lifeline(0)},
            {"question.json", "remove", L.lifeline(1)},
            {"question.json", "hint", L.lifeline(2)},
            {"dialog.json", "play", L.play()},
            {"dialog.json", "cancel", L.cancel()},
            {"success.json", "answer1", L.continueOn()},
            {"end.json", "yes", L.yes()},
            {"end.json", "no", L.no()},
        };
        for (const auto& [file, name, point] : buttons) {
            SCOPED_TRACE(std::string(file) + " " + name);
            const auto at = testing_support::placeOf(r.dump(file)["stage"], name);
            ASSERT_TRUE(at);
            // Half a content unit of slack allows for fractions such as h / 2 on a height of 1423.
            EXPECT_NEAR(at->x, point.first, 0.5);
            EXPECT_NEAR(at->y, point.second, 0.5);
        }
    }
}
