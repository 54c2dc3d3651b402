/*
 * Checks how small counts are kept on a real disk, each box being one JSON file in the data folder
 * with a single key of the same name. By the time a box's value is retrieved its file has been
 * read or moved aside; store changes the value in memory, and save takes the folder's lock and
 * writes it. Building another BoxStore on the same folder stands for starting the game again. The
 * tests compare the value, the files left in the folder and the lines the event log sends to the
 * console.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>

#include "engine/os/PosixFiles.hpp"
#include "engine/os/ReadFile.hpp"
#include "engine/services/BoxStore.hpp"
#include "support/Files.hpp"
#include "support/HostileBoxes.hpp"
#include "support/TestGame.hpp"

using namespace engine;
namespace fs = std::filesystem;

namespace {

// Gives each test a folder, removed at the end, and a log whose console lines are caught in a
// vector. Tests that count lines clear the vector first, so that a size of 1 means one line for
// the store just built.
struct Boxes : ::testing::Test {
    Boxes() : dir(testing_support::freshDir("boxes")), log(&now) {
        log.setRecording(true);
        log.setConsoleSink([this](const std::string& s) { console.push_back(s); });
    }
    ~Boxes() override { fs::remove_all(dir); }
    // The stream is a temporary, closed at the end of the statement, so the text is in the file
    // before a store looks at it. An existing file is replaced.
    void put(const std::string& file, const std::string& text) { std::ofstream(dir / file) << text; }
    std::string get(const std::string& file) { return readWhole((dir / file).string()); }
    fs::path dir;
    // Declared before log, which is built with its address, so that it outlives the log.
    Ticks now = 0;
    EventLog log;
    PosixFileSystem files;
    std::vector<std::string> console;
};

}  // namespace

TEST_F(Boxes, SaveThenReopenReadsTheValueBack) {
    {
        // The inner block ends this store before the next is built, so the 9 read back below can
        // only have come from the file.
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
    // One event for the one save: opening a box, with or without a file, records nothing.
    ASSERT_EQ(log.events().size(), 1u);
    EXPECT_EQ(log.events()[0]["type"], "save");
    EXPECT_EQ(log.events()[0]["ok"], true);
}

TEST_F(Boxes, UnreadableFilesAreSetAsideAndCountAsNeverStored) {
    // A hints box holds one whole number from 0 to 10 under its own name and nothing more, so 11
    // and -1 fall just outside. The huge value is the largest unsigned 64 bit number, which must
    // not wrap into range.
    const std::vector<std::pair<std::string, std::string>> bad = {
        {"not json", "garbage{"},
        {"empty file", ""},
        {"above range", "{\"hints\": 11}"},
        {"below range", "{\"hints\": -1}"},
        {"huge", "{\"hints\": 18446744073709551615}"},
        {"wrong key", "{\"skips\": 5}"},
        {"extra key", "{\"hints\": 5, \"x\": 1}"},
        {"not whole", "{\"hints\": 5.5}"},
        {"a string", "{\"hints\": \"5\"}"},
        {"an array", "[5]"},
        {"no key", "{}"},
    };
    for (const auto& [why, text] : bad) {
        SCOPED_TRACE(why);
        // Clears the copy left by the row before. Otherwise the new one would get a numbered name,
        // and the check below would read the old text.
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
    // Both ends of the range and loose spacing are good. The check asks whether there is a value,
    // not what it is, so a stored 0 passes and stays distinct from never stored.
    for (const std::string good : {"{\"hints\": 0}", "{\"hints\":10}", " {\"hints\" : 7 }\n"}) {
        put("hints.json", good);
        BoxStore store(files, dir.string(), log);
        EXPECT_TRUE(store.open("hints").retrieve("hints")) << good;
    }
}

TEST_F(Boxes, StrayTemporaryFilesGoAtStartUp) {
    put("skips.json", "{\"skips\": 4}");
    // Half a box beside a whole one, as a save broken off midway could leave it. The half is
    // deleted, never read in place of the other.
    put("skips.json.tmp", "{\"sk");
    BoxStore store(files, dir.string(), log);
    EXPECT_EQ(store.open("skips").retrieve("skips"), 4) << "the last good save stands";
    EXPECT_FALSE(fs::exists(dir / "skips.json.tmp"));
}

TEST_F(Boxes, SaveIntoAMissingFolderCreatesIt) {
    // Neither a nor b exists yet, so the save has two levels of folder to make.
    BoxStore store(files, (dir / "a" / "b").string(), log);
    Box& b = store.open("removes");
    b.store("removes", 3);
    EXPECT_TRUE(b.save());
    EXPECT_TRUE(fs::exists(dir / "a" / "b" / "removes.json"));
}

using testing_support::kindAt;

TEST_F(Boxes, WhatIsNotASmallRegularFileIsSetAsideNeverFollowedOrWaitedOn) {
    // A good box elsewhere, that a link at the box's name points to: what a
    // link points to is never read, moved or changed.
    const fs::path elsewhere = dir / "elsewhere";
    fs::create_directories(elsewhere);
    const fs::path secret = elsewhere / "secret.json";
    std::ofstream(secret) << "{\"hints\": 2}";
    for (const testing_support::HostileBox& row : testing_support::hostileBoxes()) {
        SCOPED_TRACE(row.what);
        // What the last row left may be of any kind, and remove would fail on a folder with
        // something in it.
        fs::remove_all(dir / "hints.json.bad");
        row.make(dir / "hints.json", secret);
        console.clear();
        BoxStore store(files, dir.string(), log);
        // Were the store to wait on what lies at the name, as a plain open for reading does on a
        // pipe with no writer, the test would hang here rather than fail.
        EXPECT_FALSE(store.open("hints").retrieve("hints"));
        EXPECT_EQ(kindAt(dir / "hints.json"), "nothing");
        EXPECT_EQ(kindAt(dir / "hints.json.bad"), row.kind) << "moved aside as it was";
        ASSERT_EQ(console.size(), 1u);
        EXPECT_EQ(console[0], std::string("boxes: hints.json ") + row.told + "; moved aside to hints.json.bad");
        EXPECT_EQ(get("elsewhere/secret.json"), "{\"hints\": 2}");
    }
}

TEST_F(Boxes, EachBadBoxIsKeptApartUpToEight) {
    // Ten bad files against room for eight. The first goes to .bad, the second to .bad.2 and so on
    // to .bad.8; the ninth and tenth are deleted, so a box that keeps going bad cannot fill the
    // folder.
    for (int i = 1; i <= 10; ++i) {
        SCOPED_TRACE(i);
        put("skips.json", "bad " + std::to_string(i));
        console.clear();
        BoxStore store(files, dir.string(), log);
        EXPECT_FALSE(store.open("skips").retrieve("skips"));
        EXPECT_FALSE(fs::exists(dir / "skips.json"));
        ASSERT_EQ(console.size(), 1u);
        if (i <= BoxStore::kMaxSetAside) {
            const std::string name = i == 1 ? "skips.json.bad" : "skips.json.bad." + std::to_string(i);
            EXPECT_EQ(console[0], "boxes: skips.json is unreadable; moved aside to " + name);
        } else {
            // The 8 is written out here and in the checks below, so a change to kMaxSetAside has
            // to be carried to them by hand.
            EXPECT_EQ(console[0], "boxes: skips.json is unreadable; removed, as 8 bad copies are kept already");
        }
    }
    // Every kept copy is the one it was: none written over.
    EXPECT_EQ(get("skips.json.bad"), "bad 1");
    for (int i = 2; i <= 8; ++i) EXPECT_EQ(get("skips.json.bad." + std::to_string(i)), "bad " + std::to_string(i));
    EXPECT_FALSE(fs::exists(dir / "skips.json.bad.9"));
}

TEST_F(Boxes, StartUpTidiesOnlyTheBoxesOwnLeftovers) {
    put("skips.json", "{\"skips\": 4}");
    put("skips.json.tmp", "{\"sk");
    put("hints.json", "{\"hints\": 6}");
    // The two files hold different numbers so that the 6 expected below shows which was read.
    put("hints.json.prev", "{\"hints\": 5}");
    // Other programs' files, and names close to the boxes' own.
    const std::vector<std::string> others = {"notes.json.tmp", "other.json.prev",  "skips.json.tmp.mine",
                                             "Skips.json.tmp", "xskips.json.prev", "settings.json"};
    for (const auto& f : others) put(f, "not the game's");
    BoxStore store(files, dir.string(), log);
    // All three boxes are opened before the folder is looked at, so the test holds whether
    // leftovers go when the store is built or when a box is opened.
    for (const char* name : {"skips", "removes", "hints"}) store.open(name);
    EXPECT_FALSE(fs::exists(dir / "skips.json.tmp"));
    EXPECT_FALSE(fs::exists(dir / "hints.json.prev"));
    EXPECT_EQ(store.open("skips").retrieve("skips"), 4);
    EXPECT_EQ(store.open("hints").retrieve("hints"), 6);
    for (const auto& f : others) EXPECT_EQ(get(f), "not the game's") << f;
}

TEST_F(Boxes, ASaveWaitsOutAnotherCopysLockAndFailsOnlyWhenItIsKept) {
    BoxStore store(files, dir.string(), log);
    Box& b = store.open("skips");
    // Another copy of the game holding the data folder, for a while or for good.
    auto holdFor = [&](int ms) {
        // The child writes one byte once it has the lock, and the parent's read blocks until that
        // byte comes, so the save under test cannot get in first.
        int ready[2];
        EXPECT_EQ(::pipe(ready), 0);
        const pid_t pid = ::fork();
        if (pid == 0) {
            const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
            // The lock goes when the child ends, with no unlocking needed. _exit skips the exit
            // handlers and buffered output that the child inherited from the test program.
            if (fd < 0 || ::flock(fd, LOCK_EX) != 0) ::_exit(1);
            char c = 1;
            if (::write(ready[1], &c, 1) != 1) ::_exit(1);
            ::usleep(static_cast<useconds_t>(ms) * 1000);
            ::_exit(0);
        }
        char c;
        EXPECT_EQ(::read(ready[0], &c, 1), 1);
        ::close(ready[0]);
        ::close(ready[1]);
        // The caller must wait for this child, or it stays behind as a zombie.
        return pid;
    };
    // A wait far longer than the brief hold, however slow the machine; a
    // short one against the hold that never ends.
    store.setLockWait(20000);
    pid_t brief = holdFor(100);
    b.store("skips", 6);
    EXPECT_TRUE(b.save()) << "waited for the other copy's save";
    ::waitpid(brief, nullptr, 0);
    EXPECT_EQ(get("skips.json"), "{\"skips\":6}\n");

    store.setLockWait(300);
    // Held for 60 seconds against a wait of 300 ms, so the save has to give up; the kill below
    // spares the test the rest.
    pid_t stuck = holdFor(60000);
    console.clear();
    // The failed save leaves 6 in the file but the 5 stays in the box, so the last save writes it
    // without another store.
    b.store("skips", 5);
    EXPECT_FALSE(b.save());
    ASSERT_EQ(console.size(), 1u);
    EXPECT_EQ(console[0], "boxes: saving skips failed at lock: another copy of the game kept the data folder locked");
    EXPECT_EQ(get("skips.json"), "{\"skips\":6}\n");
    ::kill(stuck, SIGKILL);
    ::waitpid(stuck, nullptr, 0);
    // This comes after waitpid because kill only sends the signal; once the child has been reaped,
    // its lock is gone.
    EXPECT_TRUE(b.save()) << "the lock goes with its holder";
    EXPECT_EQ(get("skips.json"), "{\"skips\":5}\n");
}
