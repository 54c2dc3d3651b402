// The browser's save files and share URLs, which need no browser: the
// save boxes on files kept in memory and committed folder by folder. The
// storage under them is IndexedDB in the page; here a recorder stands in
// for it, keeping every commit as it would be stored.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/services/BoxStore.hpp"
#include "engine/web/MemoryFiles.hpp"
#include "engine/web/WebShare.hpp"

using namespace engine;

namespace {

using Folder = std::map<std::string, std::string>;  // name to bytes

struct RecordedStorage final : FolderStorage {
    std::vector<Folder> commits;  // as stored, in order; a failed one is not
    std::vector<bool> waited;
    int failNext = 0;  // this many commits fail
    int commit(const std::string& dir, const std::vector<File>& files, bool wait) override {
        EXPECT_EQ(dir, "/save");
        if (failNext > 0) {
            --failNext;
            return wait ? EIO : 0;
        }
        Folder f;
        for (const auto& file : files) f[file.name] = file.bytes;
        commits.push_back(f);
        waited.push_back(wait);
        return 0;
    }
    [[nodiscard]] std::map<std::string, std::string> stored() const {
        std::map<std::string, std::string> out;
        if (!commits.empty()) {
            for (const auto& [name, bytes] : commits.back()) out["/save/" + name] = bytes;
        }
        return out;
    }
};

struct WebBoxes : ::testing::Test {
    WebBoxes() : log(&now) {
        log.setRecording(true);
        log.setConsoleSink([this](const std::string& s) { console.push_back(s); });
    }
    // The count a fresh start reads from what the storage holds.
    std::optional<long long> reopened(const std::map<std::string, std::string>& stored, const char* box) {
        RecordedStorage again;
        MemoryFileSystem fs(again, stored);
        BoxStore store(fs, "/save", log);
        // Each box tidies its own leftovers when it is opened, as start-up opens all three.
        for (const char* b : {"skips", "removes", "hints"}) store.open(b);
        auto v = store.open(box).retrieve(box);
        for (const auto& f : fs.list("/save")) EXPECT_TRUE(f.ends_with(".json")) << "left behind: " << f;
        return v;
    }
    Ticks now = 0;
    EventLog log;
    RecordedStorage storage;
    std::vector<std::string> console;
};

}  // namespace

TEST_F(WebBoxes, ASaveIsDoneOnlyOnceItsFolderIsCommitted) {
    MemoryFileSystem fs(storage, {});
    BoxStore store(fs, "/save", log);
    Box& b = store.open("skips");
    b.store("skips", 9);
    ASSERT_TRUE(b.save());
    ASSERT_GE(storage.commits.size(), 1u);
    EXPECT_TRUE(storage.waited.front()) << "the save waited for its commit";
    EXPECT_EQ(storage.commits.front().at("skips.json"), "{\"skips\":9}\n");
    // The name the save kept aside goes too, without a wait.
    EXPECT_EQ(storage.commits.back(), (Folder{{"skips.json", "{\"skips\":9}\n"}}));
    EXPECT_EQ(reopened(storage.stored(), "skips"), 9);
}

TEST_F(WebBoxes, AFailedCommitIsReportedKeepsTheOldValueAndTheNextChangeTriesAgain) {
    MemoryFileSystem fs(storage, {{"/save/skips.json", "{\"skips\":7}\n"}});
    BoxStore store(fs, "/save", log);
    Box& b = store.open("skips");
    storage.failNext = 2;  // the commit, and the one putting the old file back
    b.store("skips", 6);
    EXPECT_FALSE(b.save());
    EXPECT_EQ(log.events().back()["ok"], false);
    EXPECT_EQ(fs.read("/save/skips.json", 4096).text, "{\"skips\":7}\n") << "what is read next is what was last saved";
    b.store("skips", 5);
    EXPECT_TRUE(b.save());
    EXPECT_EQ(reopened(storage.stored(), "skips"), 5);
}

// A page killed at any moment leaves the storage as one of the commits
// made so far: every one of them reads back as the old or the new count,
// for one box and for the three saved one after another.
TEST_F(WebBoxes, EveryCommitOfASaveReadsBackOldOrNew) {
    MemoryFileSystem fs(storage, {{"/save/skips.json", "{\"skips\":4}\n"}});
    BoxStore store(fs, "/save", log);
    Box& skips = store.open("skips");
    Box& removes = store.open("removes");
    skips.store("skips", 3);
    ASSERT_TRUE(skips.save());
    removes.store("removes", 10);
    ASSERT_TRUE(removes.save());
    ASSERT_GE(storage.commits.size(), 3u);
    for (std::size_t i = 0; i < storage.commits.size(); ++i) {
        std::map<std::string, std::string> stored;
        for (const auto& [name, bytes] : storage.commits[i]) stored["/save/" + name] = bytes;
        const auto s = reopened(stored, "skips");
        EXPECT_TRUE(s == 4 || s == 3) << "commit " << i;
        const auto r = reopened(stored, "removes");
        EXPECT_TRUE(!r || r == 10) << "commit " << i;
    }
}

TEST_F(WebBoxes, ADamagedStoredBoxIsSetAsideAndStartsEmpty) {
    MemoryFileSystem fs(storage, {{"/save/hints.json", "{\"hints\": 99}"}});
    BoxStore store(fs, "/save", log);
    EXPECT_FALSE(store.open("hints").retrieve("hints"));
    EXPECT_EQ(fs.read("/save/hints.json.bad", 4096).text, "{\"hints\": 99}");
    EXPECT_FALSE(fs.exists("/save/hints.json"));
}

TEST(MemoryFiles, BehaveAsTheSaveBoxesExpectOfFiles) {
    RecordedStorage storage;
    MemoryFileSystem fs(storage, {});
    int fd = -1;
    EXPECT_EQ(fs.openForWrite("/nowhere/a", &fd), ENOENT);
    EXPECT_EQ(fs.makeDirs("/save/inner"), 0);
    ASSERT_EQ(fs.openForWrite("/save/a.tmp", &fd), 0);
    EXPECT_EQ(fs.write(fd, "abc", 3), 3);
    EXPECT_EQ(fs.write(fd, "de", 2), 2);
    EXPECT_EQ(fs.fsync(fd), 0);
    EXPECT_EQ(fs.close(fd), 0);
    EXPECT_EQ(fs.close(fd), EBADF);
    EXPECT_EQ(fs.write(fd, "x", 1), -EBADF);
    EXPECT_EQ(fs.read("/save/a.tmp", 4096).text, "abcde");
    EXPECT_EQ(fs.link("/save/a.tmp", "/save/b"), 0);
    EXPECT_EQ(fs.link("/save/a.tmp", "/save/b"), EEXIST);
    EXPECT_EQ(fs.link("/save/none", "/save/c"), ENOENT);
    EXPECT_EQ(fs.rename("/save/a.tmp", "/save/b"), 0);
    EXPECT_FALSE(fs.exists("/save/a.tmp"));
    EXPECT_EQ(fs.rename("/save/a.tmp", "/save/b"), ENOENT);
    EXPECT_EQ(fs.remove("/save/none"), ENOENT);
    auto names = fs.list("/save");
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"b", "inner"}));
    EXPECT_EQ(fs.fsyncDir("/save"), 0);
    EXPECT_EQ(storage.commits.back(), (Folder{{"b", "abcde"}})) << "a folder's own files only";
    EXPECT_EQ(fs.fsyncDir("/missing"), ENOENT);
}

TEST(WebShare, OpensTheShareUrlsAndSaysTheMailCarriesNoAttachment) {
    Ticks now = 0;
    EventLog log(&now);
    log.setRecording(true);
    log.setConsoleSink([](const std::string&) {});
    std::vector<std::string> opened;
    WebShare share(log, [&](const std::string& url) { opened.push_back(url); });
    share.mail({"", "s", "b", "/docs/Screenshot.png"});
    share.sms("t");
    EXPECT_EQ(opened, (std::vector<std::string>{"mailto:?subject=s&body=b", "sms:?&body=t"}));
    ASSERT_EQ(log.events().size(), 1u);
    EXPECT_NE(log.events()[0]["text"].get<std::string>().find("without its attachment"), std::string::npos);
}

TEST(WebShare, AndroidExactlyWhenTheBrowserRunsOnIt) {
    const std::vector<std::tuple<std::string, std::string, std::string>> cases = {
        {"Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 Chrome/126 Mobile Safari/537.36", "", "Android"},
        {"Mozilla/5.0 (Android 13; Mobile; rv:127.0) Gecko/127.0 Firefox/127.0", "", "Android"},
        {"Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 Chrome/126 Safari/537.36", "Android", "Android"},
        {"Mozilla/5.0 (iPhone; CPU iPhone OS 17_5 like Mac OS X) AppleWebKit/605.1.15 Mobile/15E148", "", "Emscripten"},
        {"Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 Chrome/126 Safari/537.36", "Linux", "Emscripten"},
    };
    for (const auto& [ua, platform, want] : cases) EXPECT_EQ(browserPlatform(ua, platform, "Emscripten"), want) << ua;
}
