/*
 * Checks the sizes derived from a screen's pixels and the work done by start(): reading or seeding
 * three stored counters, setting up advertising and entering the title. The stored-counter tests
 * use a folder of their own, put box files into it before constructing TestGame on it where the
 * case needs them, then compare the state in memory, the files on disk and the event log. A box is
 * saved during start-up only if it was missing or rejected.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "engine/os/ReadFile.hpp"
#include "game/config.hpp"
#include "support/TestGame.hpp"

using testing_support::TestGame;
namespace fs = std::filesystem;

TEST(ContentArea, TheScreensOfTheTable) {
    struct Row {
        int pw, ph, w, h;
        double ppu;
        const char* suffix;
    };
    // The content is at least 800 by 1200, with the longer side rounded up: 1125x2436 gives 800 *
    // 2436 / 1125 = 1732.27, so 1733. A squarer 1536x2048 keeps the height of 1200 and widens to
    // 900.
    const Row rows[] = {
        {640, 960, 800, 1200, 0.80, ""},      {750, 1334, 800, 1423, 0.94, ""},
        {1080, 1920, 800, 1423, 1.35, "@2x"}, {1125, 2436, 800, 1733, 1.41, "@2x"},
        {1536, 2048, 900, 1200, 1.71, "@2x"}, {768, 1024, 900, 1200, 0.85, ""},
        {1920, 1080, 800, 1423, 1.35, "@2x"},  // landscape is taken upright
        {320, 480, 800, 1200, 0.40, ""},      {2160, 3840, 800, 1423, 2.70, "@2x"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::to_string(r.pw) + "x" + std::to_string(r.ph));
        auto a = kavessa::contentArea(r.pw, r.ph);
        EXPECT_EQ(a.width, r.w);
        EXPECT_EQ(a.height, r.h);
        double ppu = kavessa::pixelsPerUnit(r.pw, r.ph, a);
        // The table has two decimals, hence the tolerance: 1536 / 900 = 1.7067 against 1.71.
        EXPECT_NEAR(ppu, r.ppu, 0.005);
        EXPECT_EQ(kavessa::imageSuffix(ppu), r.suffix);
    }
}

namespace {
std::string read(const fs::path& p) { return engine::readWhole(p.string()); }
}  // namespace

TEST(StartUp, FreshFolderSeedsAllThreeThenARelaunchReadsThemBack) {
    auto dir = testing_support::freshDir("startup");
    {
        TestGame t(800, 1200, dir);
        t.start();
        EXPECT_EQ(t.game->state.Skips, 10);
        EXPECT_EQ(t.game->state.Removes, 10);
        EXPECT_EQ(t.game->state.Hints, 10);
        auto saves = t.events("save");
        ASSERT_EQ(saves.size(), 3u);
        EXPECT_EQ(saves[0]["box"], "skips");
        EXPECT_EQ(saves[1]["box"], "removes");
        EXPECT_EQ(saves[2]["box"], "hints");
        for (auto& s : saves) EXPECT_EQ(s["value"], 10);
        EXPECT_FALSE(t.game->state.level) << "level is unset until a question loads";
        EXPECT_EQ(t.engine.scenes.current(), "start");
        t.dir.clear();  // keep the folder for the relaunch
    }
    EXPECT_EQ(read(dir / "removes.json"), "{\"removes\":10}\n");
    // Each temporary stream closes at the end of its statement, so the text is written out before
    // the second TestGame reads it.
    std::ofstream(dir / "skips.json") << "{\"skips\": 0}";
    std::ofstream(dir / "removes.json") << "{\"removes\": 4}";
    fs::remove(dir / "hints.json");
    TestGame t(800, 1200, dir);
    t.start();
    EXPECT_EQ(t.game->state.Skips, 0) << "a stored 0 is kept";
    EXPECT_EQ(t.game->state.Removes, 4);
    EXPECT_EQ(t.game->state.Hints, 10);
    auto saves = t.events("save");
    ASSERT_EQ(saves.size(), 1u) << "only the missing box is seeded";
    EXPECT_EQ(saves[0]["box"], "hints");
    std::vector<std::string> lines;
    for (auto& c : t.events("console")) lines.push_back(c["text"]);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "skips: 0"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "hints: not stored"), lines.end());
}

TEST(StartUp, DamagedBoxIsSetAsideAndSeeded) {
    auto dir = testing_support::freshDir("damaged");
    // Well-formed JSON, so it is the value 99 that is refused, not the syntax.
    std::ofstream(dir / "skips.json") << "{\"skips\": 99}";
    TestGame t(800, 1200, dir);
    t.start();
    EXPECT_EQ(t.game->state.Skips, 10);
    EXPECT_TRUE(fs::exists(dir / "skips.json.bad"));
    EXPECT_EQ(read(dir / "skips.json"), "{\"skips\":10}\n");
    EXPECT_EQ(t.engine.scenes.current(), "start");
}

TEST(StartUp, AdvertisingUsesTheAndroidIdOnlyOnAndroid) {
    // Only the exact spelling counts; a different case, a trailing blank or an empty name gets the
    // other id.
    for (const std::string platform : {"Android", "android", "Android ", "iPhone OS", "Linux", ""}) {
        TestGame t(800, 1200, {}, platform);
        t.start();
        auto init = t.events("ad_init");
        ASSERT_EQ(init.size(), 1u);
        EXPECT_EQ(init[0]["provider"], "vungle");
        EXPECT_EQ(init[0]["app_id"],
                  platform == "Android" ? std::string(kavessa::adAppIdAndroid) : std::string(kavessa::adAppIdOther))
            << '"' << platform << '"';
    }
}

TEST(StartUp, StepsRunInOrder) {
    TestGame t;
    t.start();
    std::vector<std::string> order;
    for (auto& e : t.engine.log.events()) {
        std::string type = e["type"];
        if (type == "console" && e["text"].get<std::string>().rfind("ads", 0) == 0) continue;
        // Only neighbours collapse: the three saves become one entry, but a console line between
        // two saves would add steps and fail the comparison.
        if (order.empty() || order.back() != type) order.push_back(type);
    }
    EXPECT_EQ(order, (std::vector<std::string>{"console", "save", "ad_init", "scene"}));
}
