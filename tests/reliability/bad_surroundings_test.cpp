// The real binary in bad surroundings: an image, a sound or a font missing
// or damaged, no assets at all, no audio device, a data folder that cannot
// be written, and very small and very large screens. Each time the game
// must start, play, say what is wrong on the console and lose nothing.
//
// The game looks for assets/ beside its executable, so each run gets a
// folder of its own with the binary (hard-linked, or copied) and a copy of
// the built assets to damage.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "e2e/Run.hpp"
#include "game/data/QuestionBank.hpp"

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

// Content points on an 800 x h area.
std::string tapAnswer(int k, int h) { return "tap 400 " + std::to_string(h - 750 + 150 * (k - 1) + 50) + "\n"; }

// Start, answer question 1 right, go on to question 2, use Skip there, and
// look at the success screen that follows. Shots, because images load
// when first drawn.
std::string playALittle(int h = 1200) {
    return "tap 400 " + std::to_string(h - 200) + "\nwait 300\n" +
           tapAnswer(kavessa::questionRecord(1).correctAnswer, h) + "wait 2100\ntap 400 " +
           std::to_string(h - 235) + "\nwait 600\ndump q2.json\nshot q2.png\ntouch began 150 " + std::to_string(h - 120) +
           "\nwait 1500\ndump d.json\nshot s.png\n";
}

std::vector<std::string> screenArgs(const fs::path& data, const std::string& screen = "640x960") {
    return {"--screen", screen, "--data-dir", data.string(), "--seed", "3"};
}

std::vector<std::string> headless(const fs::path& data, const std::string& screen = "640x960") {
    auto a = screenArgs(data, screen);
    a.insert(a.begin(), "--headless");
    return a;
}

// An offscreen window with a real (dummy) audio device, so sounds load.
const std::string kWithAudio = "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy";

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

std::uint32_t be32(const std::string& s, std::size_t at) {
    return (static_cast<std::uint32_t>(static_cast<unsigned char>(s[at])) << 24) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + 1])) << 16) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + 2])) << 8) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + 3]));
}

}  // namespace

TEST(BadSurroundings, AMissingOrDamagedAssetIsToldAndPlayGoesOn) {
    struct Row {
        const char* asset;
        bool damage;       // damaged, else missing
        bool audio;        // sounds load only with an audio device
        const char* told;  // the console line, in part
    };
    const Row rows[] = {
        {"template.png", false, false, "image: cannot load template.png"},
        {"env1.jpg", true, false, "image: cannot load env1.jpg"},
        {"Star-Active.png", true, false, "image: cannot load Star-Active.png"},
        {"click.mp3", false, true, "audio: cannot load click.mp3"},
        {"cheers.mp3", true, true, "audio: cannot load cheers.mp3"},
        {"fonts/ComicNeue-Bold.otf", false, false, "font: cannot open fonts/ComicNeue-Bold.otf"},
        {"fonts/CabinSketch-Bold.ttf", true, false, "font: cannot open fonts/CabinSketch-Bold.ttf"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.asset) + (row.damage ? " damaged" : " missing"));
        Install game("assets");
        if (row.damage) {
            game.damaged(row.asset);
        } else {
            game.missing(row.asset);
        }
        const fs::path data = game.root / "data";
        auto r = row.audio ? game.run(playALittle(), screenArgs(data), kWithAudio)
                           : game.run(playALittle(), headless(data));
        EXPECT_NE(r.err.find(row.told), std::string::npos) << r.err;
        playedThrough(r, data);
    }
}

TEST(BadSurroundings, NoAssetsAtAllStillPlays) {
    Install game("no-assets", false);
    const fs::path data = game.root / "data";
    auto r = game.run(playALittle(), screenArgs(data), kWithAudio);
    EXPECT_NE(r.err.find("image: cannot load"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("audio: cannot load click.mp3"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("font: cannot open"), std::string::npos) << r.err;
    playedThrough(r, data);
}

TEST(BadSurroundings, NoAudioDevicePlaysSilently) {
    // A window (offscreen) whose audio cannot open at all. --headless opens
    // no audio device by design and so says nothing about sound.
    Install game("no-audio");
    const fs::path data = game.root / "data";
    auto r = game.run(playALittle(), screenArgs(data), "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=no-such-driver");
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
    if (::geteuid() == 0) GTEST_SKIP() << "root writes into a read-only folder anyway";
    Install game("read-only");
    const fs::path data = game.root / "data";
    fs::create_directories(data);
    std::ofstream(data / "skips.json") << "{\"skips\": 4}";
    fs::permissions(data, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                              fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    auto r = game.run(playALittle(), headless(data));
    fs::permissions(data, fs::perms::owner_all, fs::perm_options::add);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("boxes: saving skips failed at open"), std::string::npos) << r.err;
    EXPECT_EQ(r.dump("d.json")["state"]["Skips"], 3) << "read, then lowered for the run";
    EXPECT_EQ(slurp(data / "skips.json"), "{\"skips\": 4}") << "the box on disk is untouched";
}

TEST(BadSurroundings, TinyAndHugeScreensPlayAndTakeShots) {
    struct Screen {
        const char* size;
        std::uint32_t w, h;
        int contentH;
    };
    for (const Screen s : {Screen{"320x480", 320, 480, 1200}, Screen{"2160x3840", 2160, 3840, 1423}}) {
        SCOPED_TRACE(s.size);
        Install game("screen");
        const fs::path data = game.root / "data";
        auto r = game.run(playALittle(s.contentH), headless(data, s.size));
        playedThrough(r, data);
        const std::string png = slurp(game.root / "s.png");
        ASSERT_GT(png.size(), 24u);
        EXPECT_EQ(be32(png, 16), s.w);
        EXPECT_EQ(be32(png, 20), s.h);
        EXPECT_EQ(r.dump("d.json")["content"]["height"], s.contentH);
    }
}
