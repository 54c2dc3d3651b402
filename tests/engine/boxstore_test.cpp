#include <gtest/gtest.h>

#include <fstream>

#include "engine/services/BoxStore.hpp"
#include "engine/os/PosixFiles.hpp"
#include "support/TestGame.hpp"

using namespace engine;
namespace fs = std::filesystem;

namespace {

struct Boxes : ::testing::Test {
    Boxes() : dir(testing_support::freshDir("boxes")), log(&now) {
        log.setRecording(true);
        log.setConsoleSink([this](const std::string& s) { console.push_back(s); });
    }
    ~Boxes() override { fs::remove_all(dir); }
    void put(const std::string& file, const std::string& text) { std::ofstream(dir / file) << text; }
    std::string get(const std::string& file) {
        std::ifstream in(dir / file);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    fs::path dir;
    Ticks now = 0;
    EventLog log;
    PosixFileSystem files;
    std::vector<std::string> console;
};

}  // namespace

TEST_F(Boxes, SaveThenReopenReadsTheValueBack) {
    {
        BoxStore store(files, dir.string(), log);
        Box& b = store.open("skips");
        EXPECT_FALSE(b.retrieve("skips")) << "never stored";
        b.store("skips", 9);
        EXPECT_TRUE(b.save());
    }
    EXPECT_EQ(get("skips.json"), "{\"skips\":9}\n");
    EXPECT_FALSE(fs::exists(dir / "skips.json.tmp"));
    BoxStore again(files, dir.string(), log);
    EXPECT_EQ(again.open("skips").retrieve("skips"), 9);
    ASSERT_EQ(log.events().size(), 1u);
    EXPECT_EQ(log.events()[0]["type"], "save");
    EXPECT_EQ(log.events()[0]["ok"], true);
}

TEST_F(Boxes, UnreadableFilesAreSetAsideAndCountAsNeverStored) {
    const std::vector<std::pair<std::string, std::string>> bad = {
        {"not json", "garbage{"},         {"empty file", ""},
        {"above range", "{\"hints\": 11}"}, {"below range", "{\"hints\": -1}"},
        {"huge", "{\"hints\": 18446744073709551615}"},
        {"wrong key", "{\"skips\": 5}"},  {"extra key", "{\"hints\": 5, \"x\": 1}"},
        {"not whole", "{\"hints\": 5.5}"}, {"a string", "{\"hints\": \"5\"}"},
        {"an array", "[5]"},              {"no key", "{}"},
    };
    for (const auto& [why, text] : bad) {
        SCOPED_TRACE(why);
        fs::remove(dir / "hints.json.bad");
        put("hints.json", text);
        console.clear();
        BoxStore store(files, dir.string(), log);
        EXPECT_FALSE(store.open("hints").retrieve("hints"));
        EXPECT_FALSE(fs::exists(dir / "hints.json"));
        EXPECT_EQ(get("hints.json.bad"), text);
        ASSERT_EQ(console.size(), 1u);
        EXPECT_NE(console[0].find("hints.json.bad"), std::string::npos);
    }
    for (const std::string good : {"{\"hints\": 0}", "{\"hints\":10}", " {\"hints\" : 7 }\n"}) {
        put("hints.json", good);
        BoxStore store(files, dir.string(), log);
        EXPECT_TRUE(store.open("hints").retrieve("hints")) << good;
    }
}

TEST_F(Boxes, StrayTemporaryFilesGoAtStartUp) {
    put("skips.json", "{\"skips\": 4}");
    put("skips.json.tmp", "{\"sk");
    BoxStore store(files, dir.string(), log);
    EXPECT_EQ(store.open("skips").retrieve("skips"), 4) << "the last good save stands";
    EXPECT_FALSE(fs::exists(dir / "skips.json.tmp"));
}

TEST_F(Boxes, SaveIntoAMissingFolderCreatesIt) {
    BoxStore store(files, (dir / "a" / "b").string(), log);
    Box& b = store.open("removes");
    b.store("removes", 3);
    EXPECT_TRUE(b.save());
    EXPECT_TRUE(fs::exists(dir / "a" / "b" / "removes.json"));
}
