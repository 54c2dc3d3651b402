// Saves through a file layer that fails on demand: every failure is told,
// costs nothing already saved, leaves nothing behind and does not stop the
// next save.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>

#include "engine/os/PosixFiles.hpp"
#include "engine/os/ReadFile.hpp"
#include "engine/services/BoxStore.hpp"
#include "game/data/QuestionBank.hpp"
#include "game/questions/Reward.hpp"
#include "reliability/FaultyFileSystem.hpp"
#include "support/TestGame.hpp"

using namespace reliability;
using engine::BoxStore;
namespace fs = std::filesystem;

namespace {

// Sorted because a directory walk comes in no fixed order and callers compare the result with a
// whole list. The walk throws when the folder does not exist, so a caller that may have no folder
// must test for it first.
std::vector<std::string> listing(const fs::path& dir) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

std::string slurp(const fs::path& p) { return engine::readWhole(p.string()); }

// A run of the store with its own console and event log.
struct Session {
    // Declared before the log, which is handed its address while the session is being built.
    // Nothing here advances it, so time stands at 0 for the whole session.
    engine::Ticks now = 0;
    engine::EventLog log{&now};
    std::vector<std::string> console;
    Session() {
        log.setRecording(true);
        // The sink captures this object's address, so a Session must stay where it was built; a
        // copied or moved log would still push its lines into the first object's console.
        log.setConsoleSink([this](const std::string& s) { console.push_back(s); });
    }
    // Looks for the text anywhere within a line, so a caller may give just the fragment that
    // matters to it.
    bool said(const std::string& part) const {
        return std::any_of(console.begin(), console.end(),
                           [&](const std::string& l) { return l.find(part) != std::string::npos; });
    }
};

// What a fresh start on the real files reads from the box.
std::optional<long long> readBack(const fs::path& dir) {
    // Faults injected elsewhere never reach this read, since it goes through a real file layer of
    // its own. Opening the store also tidies the folder: it clears an unfinished save and puts a
    // kept previous file back. A check on what a save left behind must therefore look at the
    // folder before calling this.
    engine::PosixFileSystem real;
    Session run;
    BoxStore store(real, dir.string(), run.log);
    return store.open("skips").retrieve("skips");
}

// Puts a known count in place before any fault exists; 7 leaves {"skips":7} and a newline on disk.
// A failed assertion here returns from this function alone, so the caller runs on over an unseeded
// folder, with the test already marked as failed.
void seed(const fs::path& dir, long long value) {
    engine::PosixFileSystem real;
    Session run;
    BoxStore store(real, dir.string(), run.log);
    auto& b = store.open("skips");
    b.store("skips", value);
    ASSERT_TRUE(b.save());
}

std::string show(std::optional<long long> v) { return v ? std::to_string(*v) : "not stored"; }

struct Row {
    const char* what;
    std::vector<Fault> faults;
    const char* step;  // where the console line says the save failed
    // The error the message must name, which can differ from the one injected: the row where a
    // write makes no progress injects 0 and expects EIO.
    int err;
};

// Each row: one save of 3 over the box, with its faults. The problems found,
// none when the row holds.
std::vector<std::string> failedSave(const Row& row, std::optional<long long> before) {
    // Problems are gathered instead of asserted, so one broken check does not hide the later ones
    // and the caller can give each row its own verdict in the table.
    std::vector<std::string> problems;
    auto check = [&](bool ok, const std::string& what) {
        if (!ok) problems.push_back(what);
    };
    const fs::path dir = testing_support::freshDir("fault");
    if (before) seed(dir, *before);
    // What the folder must hold whenever the save has failed: the old box alone or, when nothing
    // was saved before, no file at all.
    const std::vector<std::string> settled =
        before ? std::vector<std::string>{"skips.json"} : std::vector<std::string>{};
    engine::PosixFileSystem real;
    FaultyFileSystem faulty(real);
    Session run;
    BoxStore store(faulty, dir.string(), run.log);
    auto& box = store.open("skips");
    box.store("skips", 3);
    // Injected after the box is opened, so the faults meet the save and not the start-up reads.
    // Moved above the open, the same faults could be spent there and the save would go through.
    for (const Fault& f : row.faults) faulty.inject(f);

    check(!box.save(), "the save said it worked");
    // For the row with a full disk while writing this gives "boxes: saving skips failed at write:
    // No space left on device". Both the step and the reason have to match.
    const std::string line = std::string("boxes: saving skips failed at ") + row.step + ": " + std::strerror(row.err);
    check(run.said(line), "no console line \"" + line + "\"");
    // The test for an empty list comes first because back() on an empty one is undefined. The
    // failed save has to be the latest event, not just one somewhere in the log.
    const auto& events = run.log.events();
    check(!events.empty() && events.back()["type"] == "save" && events.back()["ok"] == false,
          "the save event is not marked failed");
    // Has to come before the fresh start below, which would clear leftovers away and hide them. It
    // asks most of the folder fsync rows: the new file has already been renamed into place by
    // then, so the store must bring the old one back or, on a first save, take the new one away.
    check(listing(dir) == settled, "files left beside the box right after the failure");

    // The next start: the last saved value, and nothing else in the folder.
    const auto seen = readBack(dir);
    check(seen == before, "read back " + show(seen) + " instead of " + show(before));
    check(listing(dir) == settled, "files survived the next start");

    // The next save of the same run, with the fault over.
    faulty.heal();
    // A value other than the failed 3, so reading 4 below proves that this save reached the disk
    // and not some late trace of the earlier one. It also shows that the box still takes changes
    // after a failure.
    box.store("skips", 4);
    check(box.save(), "the next save failed");
    check(readBack(dir) == 4, "the next save did not reach the disk");
    check(listing(dir) == std::vector<std::string>{"skips.json"}, "files left after the next save");
    fs::remove_all(dir);
    return problems;
}

void printTable(const char* title, const std::vector<std::pair<std::string, std::string>>& rows) {
    std::printf("%s\n", title);
    for (const auto& [what, result] : rows) std::printf("  %-48s %s\n", what.c_str(), result.c_str());
    std::fflush(stdout);
}

}  // namespace

TEST(Faults, EveryFailedSaveIsToldKeepsTheLastValueAndTheNextSaveWorks) {
    // A fault gives the call to hit and its error; it strikes once unless the third value is true,
    // which keeps it up until heal(). The fourth lets that many calls pass first. Without hard
    // links the first rename sets the old file aside and the second puts the new one in place, so
    // 1 there fails at "rename", while the same fault without it fails at "keeping the previous
    // file".
    const std::vector<Row> rows = {
        {"open: disk full", {{Op::Open, ENOSPC}}, "open", ENOSPC},
        {"open: I/O error", {{Op::Open, EIO}}, "open", EIO},
        {"write: disk full", {{Op::Write, ENOSPC}}, "write", ENOSPC},
        {"write: I/O error", {{Op::Write, EIO}}, "write", EIO},
        {"write: short, then disk full", {{Op::Write, ENOSPC, false, 0, 4}}, "write", ENOSPC},
        {"write: short, then I/O error", {{Op::Write, EIO, false, 0, 4}}, "write", EIO},
        {"write: no progress", {{Op::Write, 0}}, "write", EIO},
        {"fsync: I/O error", {{Op::Fsync, EIO}}, "fsync", EIO},
        {"fsync: disk full", {{Op::Fsync, ENOSPC}}, "fsync", ENOSPC},
        {"fsync: I/O error from then on", {{Op::Fsync, EIO, true}}, "fsync", EIO},
        {"close: I/O error", {{Op::Close, EIO}}, "close", EIO},
        {"close: disk full", {{Op::Close, ENOSPC}}, "close", ENOSPC},
        {"rename: I/O error", {{Op::Rename, EIO}}, "rename", EIO},
        {"rename: disk full", {{Op::Rename, ENOSPC}}, "rename", ENOSPC},
        {"rename: I/O error from then on", {{Op::Rename, EIO, true}}, "rename", EIO},
        {"folder fsync: I/O error", {{Op::FsyncDir, EIO}}, "folder fsync", EIO},
        {"folder fsync: disk full", {{Op::FsyncDir, ENOSPC}}, "folder fsync", ENOSPC},
        {"folder fsync: I/O error from then on", {{Op::FsyncDir, EIO, true}}, "folder fsync", EIO},
        // Storage without hard links sets the previous file aside by rename.
        {"no hard links; folder fsync: I/O error", {{Op::Link, EPERM, true}, {Op::FsyncDir, EIO}}, "folder fsync", EIO},
        {"no hard links; rename over: I/O error",
         {{Op::Link, EPERM, true}, {Op::Rename, EIO, false, 1}},
         "rename",
         EIO},
        {"no hard links; setting aside: I/O error",
         {{Op::Link, EPERM, true}, {Op::Rename, EIO}},
         "keeping the previous file",
         EIO},
    };
    std::vector<std::pair<std::string, std::string>> table;
    int failing = 0;
    for (const Row& row : rows) {
        std::string result;
        // Each row runs twice, over a saved 7 and over an empty folder, because undoing a failed
        // save means restoring a file in one case and leaving none in the other.
        for (std::optional<long long> before : {std::optional<long long>(7), std::optional<long long>()}) {
            SCOPED_TRACE(std::string(row.what) + (before ? ", over 7" : ", first save"));
            const auto problems = failedSave(row, before);
            for (const auto& p : problems) ADD_FAILURE() << p;
            // Adds one for a failing case however many problems it had, so the count compares with
            // the total printed below: 21 rows in two cases make 42.
            failing += !problems.empty();
            result += std::string(before ? "over 7: " : "   first save: ") + (problems.empty() ? "pass" : "FAIL");
        }
        table.emplace_back(row.what, result);
    }
    printTable("fault table (a save of 3 that must fail):", table);
    std::printf("fault rows: %zu, failing: %d\n", rows.size() * 2, failing);
}

TEST(Faults, FaultsASaveGetsPastStillSaveTheWholeBox) {
    struct Tolerated {
        const char* what;
        std::vector<Fault> faults;
        // Zero stands for no limit; the rows that leave it out still have to write the whole box.
        std::size_t writeLimit = 0;
        bool stalePrevious = false;
    };
    const std::vector<Tolerated> rows = {
        {"writes of one byte at a time", {}, 1},
        {"writes of three bytes at a time", {}, 3},
        {"no hard links (EPERM)", {{Op::Link, EPERM, true}}},
        {"hard link: I/O error", {{Op::Link, EIO}}},
        {"a stale previous file in the way", {}, 0, true},
        {"the kept previous file cannot be removed", {{Op::Remove, EIO, true}}},
    };
    std::vector<std::pair<std::string, std::string>> table;
    for (const auto& row : rows) {
        for (std::optional<long long> before : {std::optional<long long>(7), std::optional<long long>()}) {
            SCOPED_TRACE(std::string(row.what) + (before ? ", over 7" : ", first save"));
            const fs::path dir = testing_support::freshDir("tolerated");
            if (before) seed(dir, *before);
            engine::PosixFileSystem real;
            FaultyFileSystem faulty(real);
            Session run;
            BoxStore store(faulty, dir.string(), run.log);
            // Its 9 matches neither the seeded 7 nor the saved 3, so a read that wrongly took this
            // file would show. The stream is a temporary that closes at the end of the statement,
            // so the text is on disk before the save begins.
            if (row.stalePrevious) std::ofstream(dir / "skips.json.prev") << "{\"skips\": 9}";
            auto& box = store.open("skips");
            box.store("skips", 3);
            for (const Fault& f : row.faults) faulty.inject(f);
            faulty.limitWrites(row.writeLimit);
            const bool saved = box.save();
            EXPECT_TRUE(saved);
            // The text is 12 bytes, so a limit of one byte takes 12 writes and a limit of three
            // takes 4. Comparing the exact text catches a continued write that repeats or skips
            // bytes, which a check of the number alone might miss.
            EXPECT_EQ(slurp(dir / "skips.json"), "{\"skips\":3}\n") << "the whole box, whatever the writes";
            EXPECT_EQ(readBack(dir), 3);
            // Looked at after the fresh start on purpose: where the kept previous file could not
            // be removed, the save still counts as done and the next start clears that file.
            EXPECT_EQ(listing(dir), std::vector<std::string>{"skips.json"}) << "after the next start";
            table.emplace_back(std::string(row.what) + (before ? ", over 7" : ", first save"),
                               saved && !::testing::Test::HasFailure() ? "pass" : "FAIL");
            fs::remove_all(dir);
        }
    }
    printTable("faults a save gets past (a save of 3 that must work):", table);
}

TEST(Faults, AFailedFsyncIsNeverTakenForASaveAndTheRetryWritesAfresh) {
    const fs::path dir = testing_support::freshDir("fsync");
    seed(dir, 7);
    engine::PosixFileSystem real;
    FaultyFileSystem faulty(real);
    Session run;
    BoxStore store(faulty, dir.string(), run.log);
    auto& box = store.open("skips");
    box.store("skips", 3);
    faulty.inject({Op::Fsync, EIO});
    EXPECT_FALSE(box.save());
    // After the failed fsync nothing went on to put the file in place.
    for (const auto& c : faulty.calls()) {
        EXPECT_NE(c.op, Op::Rename) << c.path;
        EXPECT_NE(c.op, Op::Link) << c.path;
    }
    // The old text is untouched because the new one was written under another name, and the save
    // stopped before the steps that swap the two.
    EXPECT_EQ(slurp(dir / "skips.json"), "{\"skips\":7}\n");

    // The retry writes the whole file anew and fsyncs it before renaming.
    faulty.forget();
    // Neither the 7 on disk nor the 3 whose fsync failed, so reading 2 at the end can only come
    // from this retry.
    box.store("skips", 2);
    ASSERT_TRUE(box.save());
    std::vector<std::string> steps;
    for (const auto& c : faulty.calls()) steps.push_back(opName(c.op));
    // The order is the guarantee. The data is fsynced before the rename, or a crash could leave
    // the real name on a file whose contents never reached the disk. The link keeps the old file
    // reachable before it is replaced, and that copy is removed only after the folder fsync has
    // made the rename durable.
    const std::vector<std::string> want = {"lock", "open",   "write",        "fsync", "close",
                                           "link", "rename", "folder fsync", "remove"};
    EXPECT_EQ(steps, want);
    // Stops here on a wrong count, because the next check indexes the third call and the
    // comparison above lets the test run on.
    ASSERT_EQ(faulty.calls().size(), want.size());
    // A write's result is the number of bytes it took, here 12. A retry that carried on from where
    // the failed save stopped would show a smaller number.
    EXPECT_EQ(faulty.calls()[2].result, static_cast<int>(std::string("{\"skips\":2}\n").size()))
        << "one write of the whole box from its start";
    EXPECT_EQ(readBack(dir), 2);
    fs::remove_all(dir);
}

TEST(Faults, StartUpFinishesWhatAnInterruptedSaveLeft) {
    // What a save leaves when the game stops at each point of it.
    struct Left {
        const char* when;
        std::vector<std::pair<const char*, const char*>> files;
        std::optional<long long> reads;
    };
    // The rows fix which file wins. skips.json is believed when it is there, whatever lies beside
    // it; without it the previous file is put back. The unfinished file is never taken, even when
    // its text is complete: in the last row it holds 3 and the start still reads 7.
    const std::vector<Left> rows = {
        {"while writing", {{"skips.json", "{\"skips\":7}\n"}, {"skips.json.tmp", "{\"sk"}}, 7},
        {"after keeping the previous file",
         {{"skips.json", "{\"skips\":7}\n"},
          {"skips.json.prev", "{\"skips\":7}\n"},
          {"skips.json.tmp", "{\"skips\":3}\n"}},
         7},
        {"after the rename", {{"skips.json", "{\"skips\":3}\n"}, {"skips.json.prev", "{\"skips\":7}\n"}}, 3},
        {"after setting the previous file aside by rename",
         {{"skips.json.prev", "{\"skips\":7}\n"}, {"skips.json.tmp", "{\"skips\":3}\n"}},
         7},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.when);
        const fs::path dir = testing_support::freshDir("left");
        for (const auto& [name, text] : row.files) std::ofstream(dir / name) << text;
        EXPECT_EQ(readBack(dir), row.reads);
        // Holds for the last row too, where no skips.json existed: the previous file must have
        // been renamed back, not merely read.
        EXPECT_EQ(listing(dir), std::vector<std::string>{"skips.json"});
        fs::remove_all(dir);
    }
}

TEST(Faults, FaultsAtStartUpAreToldAndCostNoCount) {
    // Each row: a start-up on a folder holding skips.json, with one of the
    // steps before play failing; then a save of 3, as a lifeline makes.
    struct Row {
        const char* what;
        std::vector<Fault> faults;
        const char* box;                 // the skips.json there, or null
        std::vector<const char*> also;   // other files there
        std::optional<long long> reads;  // what the box reads at start-up
        std::vector<const char*> told;   // console lines, in part
        bool saves;                      // whether the save of 3 goes through
        std::optional<long long> after;  // what a fresh start reads afterwards
        std::vector<std::string> left;   // the folder afterwards
    };
    // Two kinds of trouble part here. A file that cannot be read, or a previous file that cannot
    // be put back, may still hold good counts, so saves are refused for the run and a later start
    // finds them. A file that was read but makes no sense is moved away or removed, and saving
    // goes on. Locks split likewise: a system without them is used unlocked, while a lock held by
    // another copy fails the save and leaves that copy's unfinished file alone.
    const std::vector<Row> rows = {
        {"read: I/O error",
         {{Op::Read, EIO}},
         "{\"skips\": 7}",
         {},
         {},
         {"boxes: skips.json cannot be read: Input/output error; it is left as it is and not saved over in this run",
          "boxes: not saving skips: its file could not be read at start-up"},
         false,
         7,
         {"skips.json"}},
        {"read: permission denied",
         {{Op::Read, EACCES}},
         "{\"skips\": 7}",
         {},
         {},
         {"boxes: skips.json cannot be read: Permission denied", "boxes: not saving skips"},
         false,
         7,
         {"skips.json"}},
        {"setting a bad box aside: I/O error",
         {{Op::SetAside, EIO}},
         "not a box",
         {},
         {},
         {"boxes: skips.json is unreadable; cannot move it aside: Input/output error; removed"},
         true,
         3,
         {"skips.json"}},
        {"setting a bad box aside and removing it: I/O error",
         {{Op::SetAside, EIO}, {Op::Remove, EIO}},
         "not a box",
         {},
         {},
         {"cannot move it aside: Input/output error; removed (failed: Input/output error)"},
         true,
         3,
         {"skips.json"}},
        {"removing an unfinished save: I/O error",
         {{Op::Remove, EIO}},
         "{\"skips\": 7}",
         {"skips.json.tmp"},
         7,
         {"boxes: removed unfinished save skips.json.tmp (failed: Input/output error)"},
         true,
         3,
         {"skips.json"}},
        {"putting the previous file back: I/O error",
         {{Op::Rename, EIO}},
         nullptr,
         {"skips.json.prev"},
         {},
         {"boxes: put skips.json.prev back as skips.json (failed: Input/output error)",
          "boxes: skips.json.prev is left as it is and not saved over in this run", "boxes: not saving skips"},
         false,
         9,
         {"skips.json.prev"}},
        {"creating the data folder: permission denied",
         {{Op::MakeDirs, EACCES}},
         nullptr,
         {},
         {},
         {"boxes: cannot create ", "boxes: saving skips failed at open: No such file or directory"},
         false,
         {},
         {}},
        {"no locks on this file system",
         {{Op::Lock, ENOLCK, true}},
         "{\"skips\": 7}",
         {},
         7,
         {"; reading and saving without the lock"},
         true,
         3,
         {"skips.json"}},
        {"another copy keeps the folder locked",
         {{Op::Lock, EWOULDBLOCK, true}},
         "{\"skips\": 7}",
         {"skips.json.tmp"},
         7,
         {"boxes: saving skips failed at lock: another copy of the game kept the data folder locked"},
         false,
         7,
         {"skips.json", "skips.json.tmp"}},
    };
    std::vector<std::pair<std::string, std::string>> table;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const fs::path root = testing_support::freshDir("start-fault");
        // The folder the game is given; "creating the data folder" finds none.
        const fs::path dir = row.faults[0].op == Op::MakeDirs ? root / "data" : root;
        // Spaced unlike the store's own output, which has no blank after the colon and ends in a
        // newline. Even a save that rewrote the same count would change the text and be noticed
        // below.
        if (row.box) std::ofstream(dir / "skips.json") << row.box;
        for (const char* f : row.also) std::ofstream(dir / f) << "{\"skips\": 9}";
        engine::PosixFileSystem real;
        FaultyFileSystem faulty(real);
        // Before the store exists, unlike in the save tests above, so that the start-up steps are
        // the ones that fail.
        for (const Fault& f : row.faults) faulty.inject(f);
        Session run;
        BoxStore store(faulty, dir.string(), run.log);
        // Bounds the wait for a lock. The row with a locked folder never gets one, as its fault
        // lasts until heal(), so its save has to give up by itself.
        store.setLockWait(50);
        auto& box = store.open("skips");
        // Two empty values compare equal, so a row that expects nothing readable passes when the
        // box has no count.
        const bool readOk = box.retrieve("skips") == row.reads;
        EXPECT_TRUE(readOk) << "read " << show(box.retrieve("skips"));
        box.store("skips", 3);
        const bool saved = box.save();
        EXPECT_EQ(saved, row.saves);
        bool toldAll = true;
        for (const char* line : row.told) {
            // Uses &= so that one missing line stays remembered for the table while the lines
            // after it are still checked and reported.
            toldAll &= run.said(line);
            EXPECT_TRUE(run.said(line)) << "no console line with \"" << line << "\"";
        }
        faulty.heal();
        // The text is compared only where a box was there at the start, is still there, and the
        // save was meant to fail. The null test comes first because comparing a string with a null
        // pointer is undefined.
        const bool kept =
            !row.box || !fs::exists(dir / "skips.json") || row.saves || slurp(dir / "skips.json") == row.box;
        EXPECT_TRUE(kept) << "the box on disk was changed by a save that failed";
        // Taken before the fresh start that follows, which may change the folder: in the row with
        // the previous file it is still skips.json.prev here, and the start then puts it back and
        // reads 9. The folder may also not exist at all when creating it failed.
        const auto after = fs::exists(dir) ? listing(dir) : std::vector<std::string>{};
        EXPECT_EQ(after, row.left);
        const auto next = readBack(dir);
        EXPECT_EQ(next, row.after) << "a fresh start read " << show(next);
        const bool pass = readOk && saved == row.saves && toldAll && kept && after == row.left && next == row.after;
        table.emplace_back(row.what, pass ? "pass" : "FAIL");
        fs::remove_all(root);
    }
    printTable("start-up fault table (what the box reads, then a save of 3):", table);
}

namespace {

// A game whose boxes are saved through a file layer that can fail.
struct FaultyGame {
    // The order of these three members matters: the faulty layer refers to the real one and the
    // game holds a pointer to the faulty one. Members are destroyed in reverse, so the game goes
    // before the layers it saves through.
    engine::PosixFileSystem real;
    FaultyFileSystem faulty{real};
    testing_support::TestGame t{800, 1200, {}, "Linux", &faulty};

    // Brings play to the first question with no fault injected yet, so the boxes start from good
    // saves of 10.
    FaultyGame() {
        t.start();
        t.tapNamed("start");
        t.wait(300);
    }
    std::string onDisk(const char* box) { return slurp(t.dir / (std::string(box) + ".json")); }
    void lifeline(int i) {  // 0 skip, 1 remove, 2 hint
        const char* names[] = {"skip", "remove", "hint"};
        const auto at = t.place(names[i]);
        // Returns from this helper alone when the button is not on show, which keeps the empty
        // place from being read; the calling test then goes on and fails at its own checks.
        ASSERT_TRUE(at) << names[i];
        t.touch(engine::Phase::Began, at->x, at->y);
        t.touch(engine::Phase::Ended, at->x, at->y);
    }
    void answerRight() {
        const int level = t.game->state.level.value();
        t.tapNamed("answer" + std::to_string(kavessa::questionRecord(level).correctAnswer));
    }
    void continueOn() {
        // The continue button shares the name answer1 with an answer on the question screens, so
        // this wait has to carry play off the question first. The later one gives the next
        // question time to come up.
        t.wait(2100);
        t.tapNamed("answer1");  // continue
        t.wait(600);
    }
    bool told(const std::string& part) const {
        for (const auto& e : t.events("console"))
            if (e["text"].get<std::string>().find(part) != std::string::npos) return true;
        return false;
    }
};

}  // namespace

TEST(Faults, AFailedSaveKeepsTheLoweredCountForTheRunAndTheNextChangeSavesTheBox) {
    FaultyGame g;
    ASSERT_EQ(g.t.engine.scenes.current(), "ques1");
    // Strikes one save of the running game. The count is lowered in memory first, so memory and
    // disk part ways here: 9 in play, 10 in the file.
    g.faulty.inject({Op::Fsync, EIO});
    g.lifeline(0);  // Skip
    EXPECT_EQ(g.t.game->state.Skips, 9) << "lowered in memory";
    EXPECT_TRUE(g.told("boxes: saving skips failed at fsync"));
    EXPECT_EQ(g.onDisk("skips"), "{\"skips\":10}\n") << "the last saved value stays";
    EXPECT_EQ(g.t.events("save").back()["ok"], false);
    g.faulty.heal();

    g.continueOn();
    ASSERT_EQ(g.t.engine.scenes.current(), "ques2");
    EXPECT_EQ(g.t.node("skipNumberText")->text, "9") << "the run goes on with the lowered count";

    // A change to another box saves that box only.
    g.lifeline(2);  // Hint
    // The failed skips save is not retried along with this one: hints goes from 10 to 9 on disk
    // while skips stays at 10.
    EXPECT_EQ(g.onDisk("hints"), "{\"hints\":9}\n");
    EXPECT_EQ(g.onDisk("skips"), "{\"skips\":10}\n");

    // The next change of the skips box saves it whole.
    g.lifeline(0);
    EXPECT_EQ(g.t.game->state.Skips, 8);
    // The file goes straight from 10 to 8. The 9 was never stored, and nothing is lost by that
    // because a save writes the present count, not a change to the old one.
    EXPECT_EQ(g.onDisk("skips"), "{\"skips\":8}\n");
    EXPECT_EQ(g.t.events("save").back()["ok"], true);
}

TEST(Faults, AFolderFsyncThatFailsDuringPlayKeepsTheBoxAndARefillSavesAllThree) {
    FaultyGame g;
    g.faulty.inject({Op::FsyncDir, ENOSPC});
    g.lifeline(1);  // Remove
    EXPECT_EQ(g.t.game->state.Removes, 9);
    EXPECT_TRUE(g.told("boxes: saving removes failed at folder fsync"));
    // The rename had already put the 9 in place when the folder fsync failed, so a 10 here means
    // the previous file was brought back.
    EXPECT_EQ(g.onDisk("removes"), "{\"removes\":10}\n");
    g.faulty.heal();

    // Down to zero in the run; the dialog's Play refills and saves every box.
    g.t.game->state.Skips = 0;
    // With no skips left the touch opens the dialog instead of skipping. The zero was set in
    // memory alone, so the file still says 10.
    g.lifeline(0);
    ASSERT_TRUE(g.t.game->reward_t->isOpen());
    // Other counts on disk (another copy's saves, say): only a save makes them 10.
    std::ofstream(g.t.dir / "removes.json") << "{\"removes\":3}\n";
    std::ofstream(g.t.dir / "hints.json") << "{\"hints\":3}\n";
    // One fault for three saves: it is used up by skips, the first to be saved, and removes and
    // hints then go through. A failed refill must neither stop the others nor keep the game from
    // returning to the start screen.
    g.faulty.inject({Op::Rename, EIO});  // the first of the three refills fails
    g.t.tapNamed("play");
    EXPECT_EQ(g.t.engine.scenes.current(), "start");
    EXPECT_TRUE(g.told("boxes: saving skips failed at rename"));
    // This 10 is the last saved value left in place, not the refill; the console line checked
    // above is what shows that the save failed.
    EXPECT_EQ(g.onDisk("skips"), "{\"skips\":10}\n");
    EXPECT_EQ(g.onDisk("removes"), "{\"removes\":10}\n") << "saved whole once the fault was over";
    EXPECT_EQ(g.onDisk("hints"), "{\"hints\":10}\n") << "saved";
    for (const char* stray : {"skips.json.tmp", "skips.json.prev", "removes.json.tmp", "removes.json.prev"})
        EXPECT_FALSE(fs::exists(g.t.dir / stray)) << stray;
}
