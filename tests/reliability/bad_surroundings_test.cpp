// The real binary in bad surroundings: an image, a sound or a font missing
// or damaged, no assets at all, no audio device, a data folder that cannot
// be written, and very small and very large screens. Each time the game
// must start, play, say what is wrong on the console and lose nothing.
//
// The game looks for assets/ beside its executable, so each run gets a
// folder of its own with the binary (hard-linked, or copied) and a copy of
// the built assets to damage.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <future>

#include "e2e/Run.hpp"
#include "engine/services/BoxStore.hpp"
#include "game/data/QuestionBank.hpp"
#include "support/Files.hpp"
#include "support/HostileBoxes.hpp"

using namespace e2e;

namespace {

// A game folder: the binary, assets/ beside it, and data/.
struct Install {
    fs::path root;
    explicit Install(const std::string& tag, bool withAssets = true) : root(tempDir(tag)) {
        std::error_code ec;
        fs::create_hard_link(KAVESSA_BINARY, root / "kavessa-trivia", ec);
        if (ec) fs::copy_file(KAVESSA_BINARY, root / "kavessa-trivia");
        if (!withAssets) return;
        fs::create_directories(root / "assets" / "fonts");
        for (const auto& e : fs::directory_iterator(KAVESSA_ASSETS)) {
            if (e.is_regular_file() && e.path().extension() != ".cmake")
                fs::copy_file(e.path(), root / "assets" / e.path().filename());
        }
        for (const auto& e : fs::directory_iterator(fs::path(KAVESSA_ASSETS) / "fonts"))
            fs::copy_file(e.path(), root / "assets" / "fonts" / e.path().filename());
    }
    ~Install() {
        std::error_code ec;
        fs::permissions(root, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(root, ec);
    }
    void missing(const std::string& asset) { ASSERT_TRUE(fs::remove(root / "assets" / asset)) << asset; }
    void damaged(const std::string& asset) {
        ASSERT_TRUE(fs::exists(root / "assets" / asset)) << asset;
        // Right name, wrong insides: a few bytes of the real file, then junk.
        std::string head = slurp(root / "assets" / asset).substr(0, 12);
        std::ofstream(root / "assets" / asset, std::ios::binary | std::ios::trunc)
            << head << "this is not what it claims to be";
    }

    // Runs the game here on a script; env is put before the command.
    Result run(const std::string& script, const std::vector<std::string>& args, const std::string& env = "") {
        return e2e::run(root, script, args, "./kavessa-trivia", env);
    }
};

// Start, answer question 1 right, go on to question 2, use Skip there, and
// look at the success screen that follows. Shots, because images load
// when first drawn.
std::string playALittle(int h = 1200) {
    const Layout L{800, static_cast<double>(h)};
    return L.toQuestion(2) + "dump q2.json\nshot q2.png\n" + L.useLifeline(0) + "wait 1500\ndump d.json\nshot s.png\n";
}

std::vector<std::string> screenArgs(const fs::path& data, const std::string& screen = "640x960") {
    return {"--screen", screen, "--data-dir", data.string(), "--seed", "3"};
}

std::vector<std::string> headless(const fs::path& data, const std::string& screen = "640x960") {
    auto a = screenArgs(data, screen);
    a.insert(a.begin(), "--headless");
    return a;
}

// A window on the tests' own X server with an audio device (SDL's dummy
// one, or one that cannot open), so sounds load or fail as a player's do.
// --headless opens no audio device by design. Empty without Xvfb.
std::optional<std::string> inWindow(const std::string& audio = "dummy") { return windowEnv(audio); }

// What every run that played must show.
void playedThrough(const Result& r, const fs::path& data, bool canSave = true) {
    ASSERT_EQ(r.status, 0) << r.err;
    auto q2 = r.dump("q2.json");
    EXPECT_EQ(q2["scene"], "ques2") << "played on to question 2";
    EXPECT_EQ(q2["state"]["level"], 2);
    auto d = r.dump("d.json");
    EXPECT_EQ(d["scene"], "next") << "Skip led on";
    EXPECT_EQ(d["state"]["Skips"], 9);
    if (canSave) {
        EXPECT_EQ(slurp(data / "skips.json"), "{\"skips\":9}\n") << "the used lifeline is saved";
        EXPECT_EQ(slurp(data / "hints.json"), "{\"hints\":10}\n");
    }
    const std::string png = slurp(r.dir / "s.png");
    ASSERT_GT(png.size(), 24u);
    EXPECT_EQ(png.substr(1, 3), "PNG");
}

std::size_t count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// A run that hangs fails, rather than stopping the tests: status 124 (or
// 137 when it does not end on SIGTERM).
const std::string kAtMost = "timeout -k 5 30";

double secondsSince(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

// How to start the game so that file permissions bind it: as it is for a
// user; for root, who ignores them, as nobody through setpriv (the game's
// folder then opened to nobody). nullopt where neither can be done.
std::optional<std::string> withoutPrivilege(const fs::path& root) {
    if (::geteuid() != 0) return "";
    if (std::system("setpriv --reuid=65534 --regid=65534 --clear-groups true 2>/dev/null") != 0) return std::nullopt;
    fs::permissions(root, fs::perms::all);  // for the dumps and shots nobody writes
    return "setpriv --reuid=65534 --regid=65534 --clear-groups";
}

}  // namespace

TEST(BadSurroundings, AMissingOrDamagedAssetIsToldOnceAndPlayGoesOn) {
    struct Row {
        const char* asset;
        bool damage;       // damaged, else missing
        bool audio;        // sounds load only with an audio device
        const char* told;  // the console line, in part, said once
    };
    const Row rows[] = {
        {"template.png", false, false, "image: cannot load template.png"},
        {"env1.jpg", true, false, "image: cannot load env1.jpg"},
        {"Star-Active.png", true, false, "image: cannot load Star-Active.png"},
        {"click.mp3", false, true, "audio: cannot load click.mp3"},
        {"cheers.mp3", true, true, "audio: cannot load cheers.mp3"},
        // Every size of a text asks for the font anew.
        {"fonts/ComicNeue-Bold.otf", false, false, "font: cannot open fonts/ComicNeue-Bold.otf"},
        {"fonts/CabinSketch-Bold.ttf", true, false, "font: cannot open fonts/CabinSketch-Bold.ttf"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.asset) + (row.damage ? " damaged" : " missing"));
        const auto window = inWindow();
        if (row.audio && !window) {
            ADD_FAILURE() << "Xvfb is not installed (scripts/deps.sh --test installs it)";
            continue;
        }
        Install game("assets");
        if (row.damage) {
            game.damaged(row.asset);
        } else {
            game.missing(row.asset);
        }
        const fs::path data = game.root / "data";
        auto r =
            row.audio ? game.run(playALittle(), screenArgs(data), *window) : game.run(playALittle(), headless(data));
        EXPECT_EQ(count(r.err, row.told), 1u) << r.err;
        playedThrough(r, data);
    }
}

namespace {

std::string be32Bytes(std::uint32_t v) {
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}

// A PNG chunk with its CRC, which the decoder checks.
std::string pngChunk(const std::string& type, const std::string& data) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char c : type + data) {
        crc ^= c;
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return be32Bytes(static_cast<std::uint32_t>(data.size())) + type + data + be32Bytes(~crc);
}

// A few KB whose header claims a picture of side x side pixels.
std::string hugePng(std::uint32_t side) {
    const std::string ihdr = be32Bytes(side) + be32Bytes(side) + std::string("\x08\x06\0\0\0", 5);
    return "\x89PNG\r\n\x1a\n" + pngChunk("IHDR", ihdr) + pngChunk("IDAT", std::string(2300, '\0')) +
           pngChunk("IEND", "");
}

std::string hugeJpeg(std::uint16_t side) {
    const char hi = static_cast<char>(side >> 8), lo = static_cast<char>(side & 0xFF);
    return std::string("\xFF\xD8\xFF\xE0\0\x10JFIF\0\x01\x01\0\0\x01\0\x01\0\0", 20) +
           std::string("\xFF\xC0\0\x11\x08", 5) + hi + lo + hi + lo +
           std::string("\x03\x01\x22\0\x02\x11\x01\x03\x11\x01", 10) + std::string(2300, '\0');
}

}  // namespace

TEST(BadSurroundings, AHostileAssetIsRefusedAtOnceAndPlayGoesOn) {
    // A named pipe would be waited on for ever; a header that claims a huge
    // picture would have the decoder take gigabytes before it fails.
    const auto pipe = [](const fs::path& p) {
        fs::remove(p);
        ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0);
    };
    struct Row {
        const char* asset;
        std::function<void(const fs::path&)> make;
        bool window;       // loaded only in a window (sounds, the window's icon)
        const char* told;  // the console line, in part
    };
    const std::vector<Row> rows = {
        {"template.png", pipe, false, "image: cannot load template.png: it is a named pipe"},
        {"env1.jpg", pipe, false, "image: cannot load env1.jpg: it is a named pipe"},
        {"fonts/ComicNeue-Bold.otf", pipe, false, "font: cannot open fonts/ComicNeue-Bold.otf"},
        {"click.mp3", pipe, true, "audio: cannot load click.mp3 for click: it is a named pipe"},
        {"icon.png", pipe, true, "icon.png: it is a named pipe"},
        {"template.png", [](const fs::path& p) { std::ofstream(p, std::ios::binary) << hugePng(60000); }, false,
         "image: cannot load template.png: it is 60000 x 60000 pixels"},
        {"env1.jpg", [](const fs::path& p) { std::ofstream(p, std::ios::binary) << hugeJpeg(60000); }, false,
         "image: cannot load env1.jpg: it is 60000 x 60000 pixels"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.asset + std::string(" ") + row.told);
        const auto window = inWindow();
        if (row.window && !window) {
            ADD_FAILURE() << "Xvfb is not installed (scripts/deps.sh --test installs it)";
            continue;
        }
        Install game("hostile-asset");
        row.make(game.root / "assets" / row.asset);
        const fs::path data = game.root / "data";
        // Far less memory than the claimed picture, but for the sanitizers,
        // which reserve address space by terabytes, and a window's OpenGL
        // driver, which reserves gigabytes of it.
        std::string env = kAtMost;
        if (!sanitized() && !row.window) env += " prlimit --as=" + std::to_string(std::size_t{2} << 30);
        const auto began = std::chrono::steady_clock::now();
        auto r = row.window ? game.run(playALittle(), screenArgs(data), *window + " " + env)
                            : game.run(playALittle(), headless(data), env);
        EXPECT_LT(secondsSince(began), 20) << "refused at once";
        EXPECT_NE(r.err.find(row.told), std::string::npos) << r.err;
        playedThrough(r, data);
    }
}

TEST(BadSurroundings, SigtermEndsAScriptedRunAtOnce) {
    Install game("sigterm");
    std::string script = Layout{}.tapStart();
    for (int i = 0; i < 200000; ++i) script += "touch began 150 1080\nwait 1500\ntap 400 965\nwait 300\n";
    std::ofstream(game.root / "script.txt") << script;
    // Sent once the game has started (its first console lines are out),
    // with seconds of the script still to run.
    const std::string cmd =
        "cd '" + game.root.string() +
        "' && { ./kavessa-trivia --headless --data-dir data --script script.txt 2> err.txt & "
        "until grep -q 'ads: init' err.txt; do sleep 0.02; done; "
        "date +%s%N > sent.txt; kill -TERM $!; wait $!; echo $? > status.txt; date +%s%N > ended.txt; }";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    const double seconds = (std::stod(slurp(game.root / "ended.txt")) - std::stod(slurp(game.root / "sent.txt"))) / 1e9;
    EXPECT_LT(seconds, 1) << "the rest of the run takes seconds";
    EXPECT_EQ(slurp(game.root / "status.txt"), "143\n") << "ended by the signal";
}

TEST(BadSurroundings, NoAssetsAtAllStillPlays) {
    const auto window = inWindow();
    if (!window) GTEST_SKIP() << "Xvfb is not installed";
    Install game("no-assets", false);
    const fs::path data = game.root / "data";
    auto r = game.run(playALittle(), screenArgs(data), *window);
    EXPECT_NE(r.err.find("image: cannot load"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("audio: cannot load click.mp3"), std::string::npos) << r.err;
    EXPECT_EQ(count(r.err, "font: cannot open fonts/ComicNeue-Bold.otf"), 1u) << r.err;
    EXPECT_EQ(count(r.err, "font: cannot open fonts/CabinSketch-Bold.ttf"), 1u) << r.err;
    playedThrough(r, data);
}

TEST(BadSurroundings, NoAudioDevicePlaysSilently) {
    // A window whose audio cannot open at all.
    const auto window = inWindow("no-such-driver");
    if (!window) GTEST_SKIP() << "Xvfb is not installed";
    Install game("no-audio");
    const fs::path data = game.root / "data";
    auto r = game.run(playALittle(), screenArgs(data), *window);
    EXPECT_NE(r.err.find("audio: no audio"), std::string::npos) << r.err;
    playedThrough(r, data);
    EXPECT_FALSE(r.dump("d.json")["events"].empty());
}

TEST(BadSurroundings, ADataFolderThatCannotBeWrittenIsToldAndPlayGoesOn) {
    Install game("data");
    // A folder that cannot be made: its parent is a regular file. Root
    // ignores permission bits, so this works whoever runs the test.
    std::ofstream(game.root / "blocker") << "a file, not a folder";
    const fs::path data = game.root / "blocker" / "data";
    auto r = game.run(playALittle(), headless(data));
    EXPECT_NE(r.err.find("boxes: cannot create " + data.string()), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("boxes: saving skips failed at open"), std::string::npos) << r.err;
    playedThrough(r, data, false);
    EXPECT_EQ(slurp(game.root / "blocker"), "a file, not a folder");
}

TEST(BadSurroundings, AReadOnlyDataFolderKeepsItsBoxes) {
    Install game("read-only");
    const fs::path data = game.root / "data";
    fs::create_directories(data);
    std::ofstream(data / "skips.json") << "{\"skips\": 4}";
    // Read-only for the game: by its permissions for a user. Root ignores
    // them, so for root the folder is bound read-only over itself in a
    // mount namespace of the game's own, or else the game runs as nobody,
    // for whom the folder is not writable.
    std::string how;
    const fs::path probe = game.root / "probe";
    fs::create_directories(probe);
    const std::string readOnly =
        "unshare -m --propagation private sh -c "
        "'mount --bind \"$0\" \"$0\" && mount -o remount,bind,ro \"$0\" \"$0\" && exec \"$@\"' ";
    if (::geteuid() != 0) {
        fs::permissions(data, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                        fs::perm_options::remove);
    } else if (std::system(
                   (readOnly + "'" + probe.string() + "' sh -c '! touch \"" + probe.string() + "/x\"' 2>/dev/null")
                       .c_str()) == 0) {
        how = readOnly + "'" + data.string() + "'";
    } else if (auto nobody = withoutPrivilege(game.root)) {
        how = *nobody;
    } else {
        GTEST_SKIP() << "running as root with neither a mount namespace (unshare -m) nor setpriv to drop to "
                        "nobody: no way to make the folder read-only for the game";
    }
    auto r = game.run(playALittle(), headless(data), how);
    fs::permissions(data, fs::perms::owner_all, fs::perm_options::add);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("boxes: saving skips failed at open"), std::string::npos) << r.err;
    EXPECT_EQ(r.dump("d.json")["state"]["Skips"], 3) << "read, then lowered for the run";
    EXPECT_EQ(slurp(data / "skips.json"), "{\"skips\": 4}") << "the box on disk is untouched";
    std::printf("read-only data folder made by: %s\n", ::geteuid() != 0               ? "permissions"
                                                       : how.rfind("unshare", 0) == 0 ? "a read-only bind mount"
                                                                                      : "setpriv");
}

TEST(BadSurroundings, TinyAndHugeScreensPlayAndTakeShots) {
    struct Screen {
        const char* size;
        int w, h;
        int contentH;
    };
    for (const Screen s : {Screen{"320x480", 320, 480, 1200}, Screen{"2160x3840", 2160, 3840, 1423}}) {
        SCOPED_TRACE(s.size);
        Install game("screen");
        const fs::path data = game.root / "data";
        auto r = game.run(playALittle(s.contentH), headless(data, s.size));
        playedThrough(r, data);
        const std::string png = slurp(game.root / "s.png");
        EXPECT_EQ(testing_support::pngSize(png), std::make_pair(s.w, s.h));
        EXPECT_EQ(r.dump("d.json")["content"]["height"], s.contentH);
    }
}

TEST(BadSurroundings, AScreenLargerThanTheRendererHoldsIsRefusedAtOnce) {
    // 16384 x 16384 took 3.3 GB; 8192 x 8192, the largest taken, 0.85 GB.
    Install game("vast-screen");
    const fs::path data = game.root / "data";
    std::string env = kAtMost;
    if (!sanitized()) env += " prlimit --as=" + std::to_string(std::size_t{2} << 30);
    for (const char* size : {"16384x16384", "8193x100", "100x8193"}) {
        SCOPED_TRACE(size);
        auto r = game.run("shot s.png\n", headless(data, size), env);
        EXPECT_EQ(r.status, 2) << r.err;
        EXPECT_NE(r.err.find(std::string("--screen: \"") + size + "\" is not a size like 1080x1920 (1 to 8192 each)"),
                  std::string::npos)
            << r.err;
        EXPECT_FALSE(fs::exists(data)) << "refused before start-up";
    }
}

namespace {

using testing_support::kindAt;

}  // namespace

TEST(BadSurroundings, AHostileBoxFileIsSetAsideAndTheGameStartsAndPlays) {
    for (const testing_support::HostileBox& row : testing_support::hostileBoxes()) {
        SCOPED_TRACE(row.what);
        Install game("hostile-box");
        const fs::path data = game.root / "data", outside = game.root / "outside.json";
        fs::create_directories(data);
        std::ofstream(outside) << "{\"skips\": 2}";
        row.make(data / "skips.json", outside);
        // A memory limit far below what reading the whole file would take,
        // but for the sanitizers, which reserve address space by terabytes.
        std::string env = kAtMost;
        if (!sanitized()) env += " prlimit --as=" + std::to_string(512 << 20);
        const auto began = std::chrono::steady_clock::now();
        auto r = game.run(playALittle(), headless(data), env);
        std::printf("  %-24s %.2f s\n", row.what, secondsSince(began));
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.err.find(std::string("boxes: skips.json ") + row.told + "; moved aside to skips.json.bad"),
                  std::string::npos)
            << r.err;
        EXPECT_EQ(r.dump("q2.json")["state"]["Skips"], 10) << "never stored: seeded";
        playedThrough(r, data);
        EXPECT_EQ(kindAt(data / "skips.json.bad"), row.kind) << "set aside as it was";
        EXPECT_EQ(slurp(outside), "{\"skips\": 2}") << "what a link points to is never touched";
    }
}

TEST(BadSurroundings, ABoxThatCannotBeReadIsNeverWrittenOver) {
    Install game("unreadable");
    const auto as = withoutPrivilege(game.root);
    if (!as) GTEST_SKIP() << "running as root without setpriv: root reads any file";
    const fs::path data = game.root / "data";
    fs::create_directories(data);
    fs::permissions(data, fs::perms::all);  // the game could replace the box
    std::ofstream(data / "skips.json") << "{\"skips\": 3}";
    fs::permissions(data / "skips.json", fs::perms::none);
    auto r = game.run(playALittle(), headless(data), *as);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("boxes: skips.json cannot be read: Permission denied; it is left as it is and not saved "
                         "over in this run"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("boxes: not saving skips: its file could not be read at start-up"), std::string::npos);
    const auto d = r.dump("d.json");
    EXPECT_EQ(d["state"]["Skips"], 9) << "played on with 10 in memory, one used";
    fs::permissions(data / "skips.json", fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(slurp(data / "skips.json"), "{\"skips\": 3}") << "the player's count is still there";
    EXPECT_EQ(slurp(data / "hints.json"), "{\"hints\":10}\n") << "the other boxes save as ever";
    // Once it can be read again, the next start does.
    auto again = game.run("dump a.json\n", headless(data));
    EXPECT_EQ(again.dump("a.json")["state"]["Skips"], 3);
}

TEST(BadSurroundings, TwoCopiesOnOneDataFolderBothSaveWholeBoxes) {
    // Two games at once on one data folder, each using a lifeline or the
    // refill hundreds of times, saving all the while.
    const Layout L;
    std::string script = L.tapStart();
    for (int cycle = 0; cycle < 12; ++cycle) {
        for (int q = 0; q < 10; ++q)
            script += L.useLifeline(2) + L.useLifeline(0) + "wait 2100\n" + L.tapContinue() + "wait 600\n";
        script += L.useLifeline(0) + L.tap(L.play()) + L.tapStart();
    }
    script += "dump d.json\n";
    Install one("copy-1"), two("copy-2");
    const fs::path data = one.root / "data";
    fs::create_directories(data);
    for (const char* box : {"skips", "removes", "hints"})
        std::ofstream(data / (std::string(box) + ".json")) << "{\"" << box << "\": 10}";
    auto first = std::async(std::launch::async, [&] { return one.run(script, headless(data)); });
    auto second = std::async(std::launch::async, [&] { return two.run(script, headless(data)); });
    const Result results[] = {first.get(), second.get()};
    for (const Result& r : results) {
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err.find("failed"), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("unfinished"), std::string::npos) << "one copy's save taken for a leftover:\n" << r.err;
        const auto saves = events(r.dump("d.json"), "save");
        EXPECT_GT(saves.size(), 200u);
        for (const auto& s : saves) EXPECT_EQ(s["ok"], true) << s;
    }
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(data)) left.push_back(e.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"hints.json", "removes.json", "skips.json"}));
    for (const char* box : {"skips", "removes", "hints"}) {
        EXPECT_TRUE(engine::BoxStore::parse(slurp(data / (std::string(box) + ".json")), box, {})) << box;
    }
}

TEST(BadSurroundings, WithNoDisplayTheGameSaysSoAndStops) {
    // Not --headless, and no display to open a window on: SDL would fall
    // back to a driver that shows nothing, and the game would run unseen.
    for (const char* video : {"", "SDL_VIDEODRIVER=offscreen", "SDL_VIDEODRIVER=dummy"}) {
        SCOPED_TRACE(*video ? video : "no DISPLAY");
        Install game("no-display");
        const fs::path data = game.root / "data";
        auto r = game.run(playALittle(), screenArgs(data),
                          kAtMost + " env -u DISPLAY -u WAYLAND_DISPLAY SDL_AUDIODRIVER=dummy " + video);
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_NE(r.err.find("kavessa-trivia: no display to open a window on"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("use --headless to run without a window"), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(data)) << "stopped before anything was saved";
    }
}

TEST(BadSurroundings, AShotOrDumpNotWrittenWhollyFailsTheScriptAndLeavesNoPart) {
    struct Row {
        const char* what;
        const char* script;
        const char* env;   // before the command
        const char* file;  // what must not be left, if anything
    };
    // A file size limit stands for a disk that fills up mid-way: past it a
    // write fails with EFBIG, and the game must not die of SIGXFSZ.
    const Row rows[] = {
        {"a shot to /dev/full", "shot /dev/full\n", "", nullptr},
        {"a dump to /dev/full", "dump /dev/full\n", "", nullptr},
        {"a shot onto a disk that fills up", "shot s.png\n", "prlimit --fsize=65536", "s.png"},
        {"a dump onto a disk that fills up", "dump d.json\n", "prlimit --fsize=1024", "d.json"},
        {"a shot into a folder that is not there", "shot nowhere/s.png\n", "", "nowhere"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Install game("shot");
        const fs::path data = game.root / "data";
        auto r = game.run(row.script, headless(data), row.env);
        EXPECT_EQ(r.status, 1) << r.err;
        const std::string target = std::string(row.script).substr(5, std::strlen(row.script) - 6);
        EXPECT_NE(r.err.find("line 1: cannot write " + target), std::string::npos) << r.err;
        EXPECT_EQ(kindAt("/dev/full"), "device") << "a device is written into, never replaced";
        if (row.file) {
            EXPECT_EQ(kindAt(game.root / row.file), "nothing");
            EXPECT_EQ(kindAt(game.root / (std::string(row.file) + ".part")), "nothing");
        }
    }
}

TEST(BadSurroundings, AFullDiskFailsEverySaveAndPlayGoesOn) {
    // No byte may be written to any file: every save fails with EFBIG.
    // The console and the dump go through a pipe, which has no such limit.
    Install game("fsize");
    const fs::path data = game.root / "data";
    const Layout L;
    std::ofstream(game.root / "script.txt") << L.tapStart() << L.useLifeline(0) << "wait 1500\ndump -\n";
    const std::string cmd = "cd '" + game.root.string() + "' && { " + kAtMost +
                            " prlimit --fsize=0 ./kavessa-trivia --headless --screen 640x960 --data-dir data --seed 3 "
                            "--script script.txt; echo \"status $?\"; } 2>&1 | cat > all.txt";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    const std::string all = slurp(game.root / "all.txt");
    EXPECT_NE(all.find("status 0"), std::string::npos) << all;
    EXPECT_NE(all.find("File too large"), std::string::npos) << "each failed save says why:\n" << all;
    const auto at = all.find('{');
    ASSERT_NE(at, std::string::npos) << all;
    const auto d = nlohmann::json::parse(all.substr(at, all.find("\nstatus") - at));
    EXPECT_EQ(d["scene"], "next") << "Skip led on";
    EXPECT_EQ(d["state"]["Skips"], 9) << "the count lowered for the run";
    EXPECT_FALSE(events(d, "save").empty());
    for (const auto& s : events(d, "save")) EXPECT_EQ(s["ok"], false) << s;
    EXPECT_TRUE(fs::is_empty(data)) << "no part of a save is left";
}

TEST(BadSurroundings, StartUpRemovesOnlyItsOwnLeftovers) {
    Install game("leftovers");
    const fs::path data = game.root / "data";
    fs::create_directories(data);
    std::ofstream(data / "skips.json") << "{\"skips\": 6}";
    std::ofstream(data / "skips.json.tmp") << "{\"sk";  // a save the game was killed in
    const std::vector<std::string> others = {"notes.json.tmp", "editor.json.prev", "skips.json.tmp~", "cache.json"};
    for (const auto& f : others) std::ofstream(data / f) << "someone else's";
    auto r = game.run(playALittle(), headless(data));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("boxes: removed unfinished save skips.json.tmp"), std::string::npos) << r.err;
    EXPECT_EQ(r.dump("q2.json")["state"]["Skips"], 6);
    EXPECT_FALSE(fs::exists(data / "skips.json.tmp"));
    for (const auto& f : others) EXPECT_EQ(slurp(data / f), "someone else's") << f;
}

TEST(BadSurroundings, BadScriptsExitTwoWithAShortMessageAndSaveNothing) {
    Install game("bad-script");
    const fs::path data = game.root / "data";
    fs::create_directories(game.root / "a-folder");
    const std::string longToken = "tapp" + std::string(100000, 'x') + "\x1b[31m\x07";
    std::ofstream(game.root / "long.txt") << "wait 1\n" << longToken << "\n";
    struct Row {
        const char* what;
        std::string how;  // the script's part of the command line
        const char* told;
    };
    const std::vector<Row> rows = {
        {"a folder", "--script a-folder", "kavessa-trivia: cannot read the script a-folder: it is a folder"},
        {"a closed standard input", "--script - <&-",
         "kavessa-trivia: cannot read the script: standard input is closed"},
        {"standard input that is a folder", "--script - < a-folder", "cannot read the standard input"},
        {"endless", "--script /dev/zero", "cannot read the script /dev/zero: it is larger than 67108864 bytes"},
        {"a very long bad word", "--script long.txt",
         "line 2: unknown command \"tappxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\" (100010 characters in all)"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const std::string cmd = "cd '" + game.root.string() + "' && " + kAtMost + " ./kavessa-trivia --headless " +
                                "--data-dir data " + row.how + " > out.txt 2> err.txt";
        const int status = exitStatus(std::system(cmd.c_str()));
        const std::string err = slurp(game.root / "err.txt");
        EXPECT_EQ(status, 2) << err;
        EXPECT_NE(err.find(row.told), std::string::npos) << err;
        EXPECT_LT(err.size(), 300u) << "a short message";
        for (char c : err) EXPECT_TRUE(c == '\n' || (c >= 0x20 && c < 0x7F)) << "printable, got " << int(c);
        EXPECT_FALSE(fs::exists(data)) << "checked before start-up";
    }
}

TEST(BadSurroundings, EachBadBoxIsKeptForInspection) {
    Install game("bad-again");
    const fs::path data = game.root / "data";
    fs::create_directories(data);
    for (const char* text : {"first damage", "second damage", "third damage"}) {
        std::ofstream(data / "skips.json") << text;
        auto r = game.run("dump d.json\n", headless(data));
        ASSERT_EQ(r.status, 0) << r.err;
    }
    EXPECT_EQ(slurp(data / "skips.json.bad"), "first damage");
    EXPECT_EQ(slurp(data / "skips.json.bad.2"), "second damage");
    EXPECT_EQ(slurp(data / "skips.json.bad.3"), "third damage");
    EXPECT_EQ(slurp(data / "skips.json"), "{\"skips\":10}\n");
}
