// Saves under fire. A child process saves a count again and again through
// the real store and files, telling each value on a pipe once its save has
// returned, and is killed with SIGKILL at a random moment. After every
// kill a fresh start must read the last value told or the one that was
// being saved: never nothing, never a damaged file, never anything else.
// Then two such children save the same box at once, as two copies of the
// game on one data folder do; and the real game is killed in the middle
// of its lifeline saves.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <random>
#include <set>
#include <thread>

#include "e2e/Run.hpp"
#include "engine/os/PosixFiles.hpp"
#include "engine/services/BoxStore.hpp"
#include "reliability/Env.hpp"
#include "support/TestGame.hpp"

namespace fs = std::filesystem;

namespace {

constexpr unsigned char kReady = 0xFE, kFailed = 0xFF;
constexpr int kValues = 11;  // counts 0..10, saved in turn

// Saves from+step, from+2*step, ... (mod kValues), telling each on out.
[[noreturn]] void saveForever(const std::string& dir, int from, int out, int step = 1) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlive the test
    engine::PosixFileSystem files;
    engine::Ticks now = 0;
    engine::EventLog log(&now);
    log.setConsoleSink([](const std::string&) {});
    engine::BoxStore store(files, dir, log);
    engine::Box& box = store.open("skips");
    if (::write(out, &kReady, 1) != 1) ::_exit(3);
    int v = from;
    for (;;) {
        v = (v + step + kValues) % kValues;
        box.store("skips", v);
        const unsigned char told = box.save() ? static_cast<unsigned char>(v) : kFailed;
        if (::write(out, &told, 1) != 1) ::_exit(4);
    }
}

// Starts saveForever in a child; its pipe's reading end in *in.
pid_t startSaver(const std::string& dir, int from, int step, int* in) {
    int pipefd[2];
    if (::pipe2(pipefd, O_CLOEXEC) != 0) return -1;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(pipefd[0]);
        saveForever(dir, from, pipefd[1], step);
    }
    ::close(pipefd[1]);
    *in = pipefd[0];
    return pid;
}

// Reads what a saver told until its pipe closes: the last value (or
// `told` when none), and how many saves were told and failed.
int drainTold(int in, int told, long& saves, long& failed) {
    unsigned char buf[256];
    for (ssize_t n; (n = ::read(in, buf, sizeof buf)) > 0;) {
        for (ssize_t i = 0; i < n; ++i) {
            if (buf[i] == kReady) continue;
            if (buf[i] == kFailed) {
                ++failed;
                continue;
            }
            told = buf[i];
            ++saves;
        }
    }
    ::close(in);
    return told;
}

struct Tally {
    long kills = 0, bad = 0, lastTold = 0, inFlight = 0, cleaned = 0, told = 0, failedSaves = 0, oddEnds = 0,
         leftovers = 0;
    std::vector<std::string> details;
    void fault(std::string what) {
        if (details.size() < 10) details.push_back(std::move(what));
    }
};

}  // namespace

TEST(CrashLoop, EveryKillLeavesTheLastToldValueOrTheOneInFlight) {
    const long kills = reliability::runSize("KAVESSA_CRASH_KILLS", 2000, 50000);
    const std::uint64_t seed = std::random_device{}();
    std::mt19937_64 rng(seed);
    const fs::path dir = testing_support::freshDir("crash");
    engine::PosixFileSystem files;
    engine::Ticks now = 0;

    int value = 0;
    {
        engine::EventLog log(&now);
        log.setConsoleSink([](const std::string&) {});
        engine::BoxStore store(files, dir.string(), log);
        store.open("skips").store("skips", value);
        ASSERT_TRUE(store.open("skips").save());
    }

    Tally t;
    const auto began = std::chrono::steady_clock::now();
    for (long k = 0; k < kills; ++k) {
        int pipefd[2];
        ASSERT_EQ(::pipe2(pipefd, O_CLOEXEC), 0);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(pipefd[0]);
            saveForever(dir.string(), value, pipefd[1]);
        }
        ::close(pipefd[1]);
        // Mostly while saving; one time in eight as early as start-up,
        // where the unfinished files of the last kill are dealt with.
        if (rng() % 8 != 0) {
            unsigned char b = 0;
            ASSERT_EQ(::read(pipefd[0], &b, 1), 1);
            ASSERT_EQ(b, kReady);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(rng() % 3000));
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        ++t.kills;
        if (!WIFSIGNALED(status) || WTERMSIG(status) != SIGKILL) {
            ++t.oddEnds;
            t.fault("kill " + std::to_string(k) + ": the child ended by itself, status " + std::to_string(status));
        }

        int told = value;
        unsigned char buf[256];
        for (ssize_t n; (n = ::read(pipefd[0], buf, sizeof buf)) > 0;) {
            for (ssize_t i = 0; i < n; ++i) {
                if (buf[i] == kReady) continue;
                if (buf[i] == kFailed) {
                    ++t.failedSaves;
                    continue;
                }
                told = buf[i];
                ++t.told;
            }
        }
        ::close(pipefd[0]);
        const int inFlight = (told + 1) % kValues;

        // A fresh start reads the box back.
        engine::EventLog log(&now);
        int unfinished = 0;
        log.setConsoleSink([&](const std::string& s) {
            if (s.find("unfinished") != std::string::npos || s.find(" back as ") != std::string::npos) ++unfinished;
        });
        engine::BoxStore store(files, dir.string(), log);
        engine::Box& box = store.open("skips");
        const auto got = box.retrieve("skips");
        t.cleaned += unfinished > 0;
        if (got == told) {
            ++t.lastTold;
            value = told;
        } else if (got == inFlight) {
            ++t.inFlight;
            value = inFlight;
        } else {
            ++t.bad;
            t.fault("kill " + std::to_string(k) + ": read " + (got ? std::to_string(*got) : "nothing") +
                    ", last told " + std::to_string(told) + ", in flight " + std::to_string(inFlight) +
                    (fs::exists(dir / "skips.json.bad") ? " (file was damaged)" : ""));
            // Start the next round from a known value.
            value = told;
            box.store("skips", value);
            ASSERT_TRUE(box.save());
            fs::remove(dir / "skips.json.bad");
        }
        for (const auto& e : fs::directory_iterator(dir)) {
            if (e.path().filename() != "skips.json") {
                ++t.leftovers;
                t.fault("kill " + std::to_string(k) + ": " + e.path().filename().string() + " survived a start");
                fs::remove(e.path());
            }
        }
    }
    const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();

    std::printf("crash loop: %ld kills, %ld bad reads (seed %llu, %.1f s)\n", t.kills, t.bad,
                static_cast<unsigned long long>(seed), secs);
    std::printf("  read back: last told %ld, in flight %ld; starts that finished an unfinished save %ld\n", t.lastTold,
                t.inFlight, t.cleaned);
    std::printf("  saves told %ld, saves failed %ld, children that ended by themselves %ld, files left %ld\n", t.told,
                t.failedSaves, t.oddEnds, t.leftovers);
    std::fflush(stdout);
    for (const auto& d : t.details) ADD_FAILURE() << d;
    EXPECT_EQ(t.bad, 0);
    EXPECT_EQ(t.failedSaves, 0);
    EXPECT_EQ(t.oddEnds, 0);
    EXPECT_EQ(t.leftovers, 0);
    // The kills really came in the middle of saves.
    EXPECT_GT(t.told, 0);
    EXPECT_GT(t.inFlight, 0);
    EXPECT_GT(t.cleaned, 0);
    fs::remove_all(dir);
}

TEST(CrashLoop, TwoCopiesSavingOneBoxAtOnceUnderKillsLeaveAWholeBox) {
    // Two savers on one folder, one counting up and one down, so that every
    // value read says whose save it was. Both are killed, at random moments
    // a little apart, while the other may still be saving; each one's
    // start-up comes while the other saves. A fresh start must read a value
    // one of them told or was saving, and no save may fail.
    const long kills = reliability::runSize("KAVESSA_CRASH_KILLS", 2000, 50000) / 4;
    const std::uint64_t seed = std::random_device{}();
    std::mt19937_64 rng(seed);
    const fs::path dir = testing_support::freshDir("two-copies");
    engine::PosixFileSystem files;
    engine::Ticks now = 0;
    int value = 5;
    {
        engine::EventLog log(&now);
        log.setConsoleSink([](const std::string&) {});
        engine::BoxStore store(files, dir.string(), log);
        store.open("skips").store("skips", value);
        ASSERT_TRUE(store.open("skips").save());
    }
    long rounds = 0, bad = 0, failed = 0, toldUp = 0, toldDown = 0, leftovers = 0, readUp = 0, readDown = 0;
    std::vector<std::string> details;
    for (long k = 0; k < kills; ++k) {
        int inUp = -1, inDown = -1;
        const pid_t up = startSaver(dir.string(), value, 1, &inUp);
        const pid_t down = startSaver(dir.string(), value, -1, &inDown);
        ASSERT_GT(up, 0);
        ASSERT_GT(down, 0);
        std::this_thread::sleep_for(std::chrono::microseconds(rng() % 4000));
        const bool upFirst = rng() % 2;
        ::kill(upFirst ? up : down, SIGKILL);
        std::this_thread::sleep_for(std::chrono::microseconds(rng() % 1500));
        ::kill(upFirst ? down : up, SIGKILL);
        ::waitpid(up, nullptr, 0);
        ::waitpid(down, nullptr, 0);
        ++rounds;
        const int lastUp = drainTold(inUp, value, toldUp, failed);
        const int lastDown = drainTold(inDown, value, toldDown, failed);
        const std::set<int> allowed = {value, lastUp, (lastUp + 1) % kValues, lastDown,
                                       (lastDown - 1 + kValues) % kValues};

        engine::EventLog log(&now);
        log.setConsoleSink([](const std::string&) {});
        engine::BoxStore store(files, dir.string(), log);
        const auto got = store.open("skips").retrieve("skips");
        if (got && allowed.count(static_cast<int>(*got))) {
            readUp += *got == lastUp || *got == (lastUp + 1) % kValues;
            readDown += *got == lastDown || *got == (lastDown - 1 + kValues) % kValues;
            value = static_cast<int>(*got);
        } else {
            ++bad;
            if (details.size() < 10)
                details.push_back("round " + std::to_string(k) + ": read " + (got ? std::to_string(*got) : "nothing") +
                                  ", up told " + std::to_string(lastUp) + ", down told " + std::to_string(lastDown));
            store.open("skips").store("skips", value);
            ASSERT_TRUE(store.open("skips").save());
            fs::remove(dir / "skips.json.bad");
        }
        for (const auto& e : fs::directory_iterator(dir)) {
            if (e.path().filename() != "skips.json") {
                ++leftovers;
                if (details.size() < 10) details.push_back(e.path().filename().string() + " survived a start");
                fs::remove(e.path());
            }
        }
    }
    std::printf("two copies: %ld rounds, %ld bad reads, %ld failed saves (seed %llu)\n", rounds, bad, failed,
                static_cast<unsigned long long>(seed));
    std::printf("  saves told: up %ld, down %ld; read back: up's %ld, down's %ld; files left %ld\n", toldUp, toldDown,
                readUp, readDown, leftovers);
    std::fflush(stdout);
    for (const auto& d : details) ADD_FAILURE() << d;
    EXPECT_EQ(bad, 0);
    EXPECT_EQ(failed, 0) << "a save failed because the other copy was saving";
    EXPECT_EQ(leftovers, 0);
    EXPECT_GT(toldUp, 0);
    EXPECT_GT(toldDown, 0);
    fs::remove_all(dir);
}

TEST(CrashLoop, TheGameKilledInItsLifelineSavesLeavesWholeBoxes) {
    // The real binary plays on and on, every question using a Hint and a
    // Skip (a save each) and every tenth the dialog's refill (three saves),
    // and is killed at a random moment once its first save is seen. Every
    // box on disk must then be whole, and the next start must read exactly
    // what is on disk and tidy what the kill cut short.
    const long kills = reliability::runSize("KAVESSA_BINARY_KILLS", 24, 500);
    const std::uint64_t seed = std::random_device{}();
    std::mt19937_64 rng(seed);
    const e2e::Layout L;
    std::string cycle;
    for (int q = 0; q < 10; ++q)
        cycle += L.useLifeline(2) + L.useLifeline(0) + "wait 2100\n" + L.tapContinue() + "wait 600\n";
    cycle += L.useLifeline(0) + L.tap(L.play()) + L.tapStart();  // out of skips: refill, back to question 1
    std::string script = L.tapStart();
    for (int i = 0; i < 200; ++i) script += cycle;

    const fs::path dir = testing_support::freshDir("game-kills");
    std::ofstream(dir / "long.txt") << script;  // the next start's check runs script.txt
    const char* names[] = {"skips", "removes", "hints"};
    long rounds = 0, midSave = 0, broken = 0, misread = 0, ended = 0, notStarted = 0;
    std::vector<std::string> details;
    for (long k = 0; k < kills; ++k) {
        fs::remove_all(dir / "data");
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            ::chdir(dir.c_str());
            ::freopen("/dev/null", "w", stderr);
            ::execl(KAVESSA_BINARY, KAVESSA_BINARY, "--headless", "--screen", "640x960", "--data-dir", "data",
                    "--script", "long.txt", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        // Started once the seeded hints box has been lowered by a Hint: as
        // long as that takes (under the sanitizers, seconds), unless the
        // game ends first.
        bool started = false;
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        auto running = [pid] {
            siginfo_t info{};
            return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == 0;
        };
        while (!started && std::chrono::steady_clock::now() < giveUp && running()) {
            const std::string hints = e2e::slurp(dir / "data" / "hints.json");
            started = !hints.empty() && hints != "{\"hints\":10}\n";
            if (!started) std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        std::this_thread::sleep_for(std::chrono::microseconds(rng() % 300000));
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        ++rounds;
        notStarted += !started;
        if (!WIFSIGNALED(status)) {
            ++ended;
            if (details.size() < 10) details.push_back("the game ended by itself, status " + std::to_string(status));
            continue;
        }
        // What the kill left: each box whole, and maybe a cut-short save.
        std::map<std::string, std::optional<long long>> onDisk;
        for (const auto& e : fs::directory_iterator(dir / "data")) {
            const std::string f = e.path().filename().string();
            if (f.ends_with(".tmp") || f.ends_with(".prev")) {
                midSave += f.ends_with(".tmp");
                continue;
            }
            const std::string box = f.substr(0, f.find('.'));
            auto v = engine::BoxStore::parse(e2e::slurp(e.path()), box, {});
            if (!f.ends_with(".json") || !v) {
                ++broken;
                if (details.size() < 10) details.push_back("kill " + std::to_string(k) + ": " + f + " is not a box");
                continue;
            }
            onDisk[box] = v->at(box);
        }
        // The next start reads what is there and leaves only the boxes.
        auto r = e2e::play(dir, "dump r.json\n");
        ASSERT_EQ(r.status, 0) << r.err;
        const auto d = r.dump("r.json");
        const char* keys[] = {"Skips", "Removes", "Hints"};
        for (int i = 0; i < 3; ++i) {
            const auto& was = onDisk[names[i]];
            if (was && d["state"][keys[i]] != *was) {
                ++misread;
                if (details.size() < 10)
                    details.push_back("kill " + std::to_string(k) + ": " + names[i] + " held " + std::to_string(*was) +
                                      ", the next start read " + d["state"][keys[i]].dump());
            }
        }
        for (const auto& e : fs::directory_iterator(dir / "data")) {
            const std::string f = e.path().filename().string();
            if (f != "skips.json" && f != "removes.json" && f != "hints.json") {
                ++broken;
                if (details.size() < 10) details.push_back("kill " + std::to_string(k) + ": " + f + " after a start");
            }
        }
    }
    std::printf(
        "game kills: %ld kills (seed %llu), %ld in the middle of a save, %ld broken files, %ld misread, "
        "%ld ended by themselves, %ld killed before the first save\n",
        rounds, static_cast<unsigned long long>(seed), midSave, broken, misread, ended, notStarted);
    std::fflush(stdout);
    for (const auto& d : details) ADD_FAILURE() << d;
    EXPECT_EQ(broken, 0);
    EXPECT_EQ(misread, 0);
    EXPECT_EQ(ended, 0) << "the script is long enough to be killed in";
    EXPECT_EQ(notStarted, 0);
    EXPECT_GT(midSave, 0) << "the kills really came in the middle of saves";
    fs::remove_all(dir);
}
