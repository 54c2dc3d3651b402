// Saves under fire. A child process saves a count again and again through
// the real store and files, telling each value on a pipe once its save has
// returned, and is killed with SIGKILL at a random moment. After every
// kill a fresh start must read the last value told or the one that was
// being saved: never nothing, never a damaged file, never anything else.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <thread>

#include "engine/os/PosixFiles.hpp"
#include "engine/services/BoxStore.hpp"
#include "reliability/Env.hpp"
#include "support/TestGame.hpp"

namespace fs = std::filesystem;

namespace {

constexpr unsigned char kReady = 0xFE, kFailed = 0xFF;
constexpr int kValues = 11;  // counts 0..10, saved in turn

[[noreturn]] void saveForever(const std::string& dir, int from, int out) {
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
        v = (v + 1) % kValues;
        box.store("skips", v);
        const unsigned char told = box.save() ? static_cast<unsigned char>(v) : kFailed;
        if (::write(out, &told, 1) != 1) ::_exit(4);
    }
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
    std::printf("  read back: last told %ld, in flight %ld; starts that finished an unfinished save %ld\n",
                t.lastTold, t.inFlight, t.cleaned);
    std::printf("  saves told %ld, saves failed %ld, children that ended by themselves %ld, files left %ld\n",
                t.told, t.failedSaves, t.oddEnds, t.leftovers);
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
