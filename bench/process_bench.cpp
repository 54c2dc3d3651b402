// The real game binary, as a player starts it:
//   Startup: process start to the first title frame shown, against
//     raw_title (a raw SDL2 program opening the same window and loading the
//     same title images). Both run with first_present preloaded, which ends
//     them as their first frame is shown, so neither's tear-down counts. The
//     game runs as a player starts it, with no script.
//   Idle: the interactive game left on its title screen for 10 s; its CPU
//     time over that span, from /proc, against the wall time.
//   ScriptedPlay: a headless run of all fifty questions to the end-of-game
//     dialog, against the game time it covers.
//   LongScript: the peak memory of a headless run of 500,000 taps (each
//     one a click and a mail request recorded) against one of 20,000: the
//     event log and the script stay bounded, so it barely grows.
// Start-up and idle need a display: run under xvfb-run (scripts/bench.sh
// does), with SDL_AUDIODRIVER=dummy on a machine without sound.
//
//   process_bench [Google Benchmark flags]

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/Report.hpp"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

fs::path work;

fs::path fresh(const std::string& tag) {
    static std::mt19937_64 rng{std::random_device{}()};
    fs::path p = work / (tag + "-" + std::to_string(rng()));
    fs::create_directories(p);
    return p;
}

// Starts argv with its output going to files in dir, with extra
// environment entries; returns the pid.
pid_t spawn(const std::vector<std::string>& argv, const fs::path& dir, const std::vector<std::string>& env = {}) {
    std::vector<char*> a;
    for (const auto& s : argv) a.push_back(const_cast<char*>(s.c_str()));
    a.push_back(nullptr);
    std::vector<char*> e;
    for (char** p = environ; *p; ++p) e.push_back(*p);
    for (const auto& s : env) e.push_back(const_cast<char*>(s.c_str()));
    e.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, (dir / "out.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&fa, 2, (dir / "err.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    if (posix_spawn(&pid, a[0], &fa, nullptr, a.data(), e.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&fa);
    return pid;
}

int finish(pid_t pid) {
    int status = 0;
    if (pid <= 0 || waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Runs argv to its end; the wall time in seconds, or an error on state.
double timed(benchmark::State& state, const std::vector<std::string>& argv, const fs::path& dir,
             const std::vector<std::string>& env = {}) {
    const auto t0 = Clock::now();
    const int rc = finish(spawn(argv, dir, env));
    const double s = std::chrono::duration<double>(Clock::now() - t0).count();
    if (rc != 0) state.SkipWithError(("exit status " + std::to_string(rc) + ": " + slurp(dir / "err.txt")).c_str());
    return s;
}

bool haveDisplay(benchmark::State& state) {
    if (std::getenv("DISPLAY")) return true;
    state.SkipWithError("no DISPLAY: run under xvfb-run");
    return false;
}

const std::vector<std::string> firstPresent{"LD_PRELOAD=" KAVESSA_FIRST_PRESENT};

// Game and raw program by turns, so a slow spell of the machine falls on
// both; the ratio is of their summed times.
void BM_Startup(benchmark::State& state) {
    if (!haveDisplay(state)) return;
    const fs::path dir = fresh("startup");
    // The first run seeds the lifeline boxes; every timed run reads them.
    const std::vector<std::string> game{KAVESSA_BINARY, "--data-dir", (dir / "data").string()};
    const std::vector<std::string> raw{KAVESSA_RAW_TITLE, KAVESSA_ASSET_DIR};
    finish(spawn(game, dir, firstPresent));
    double g = 0, r = 0;
    bool gameFirst = true;
    for (auto _ : state) {
        double a, b;
        if (gameFirst) {
            a = timed(state, game, dir, firstPresent);
            b = timed(state, raw, dir, firstPresent);
        } else {
            b = timed(state, raw, dir, firstPresent);
            a = timed(state, game, dir, firstPresent);
        }
        gameFirst = !gameFirst;
        g += a;
        r += b;
        state.SetIterationTime(a);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["game_ms"] = g * 1000 / n;
    state.counters["raw_ms"] = r * 1000 / n;
    state.counters["ratio"] = r > 0 ? g / r : 0;
}

// CPU time of every thread of pid so far, in seconds.
double cpuSeconds(pid_t pid) {
    double total = 0;
    for (const auto& t : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task")) {
        std::ifstream in(t.path() / "schedstat");
        unsigned long long ns = 0;
        if (in >> ns) total += static_cast<double>(ns) / 1e9;
    }
    return total;
}

void BM_Idle(benchmark::State& state) {
    if (!haveDisplay(state)) return;
    for (auto _ : state) {
        const fs::path dir = fresh("idle");
        const pid_t pid = spawn({KAVESSA_BINARY, "--data-dir", (dir / "data").string()}, dir);
        std::this_thread::sleep_for(std::chrono::seconds(2));  // start-up and the first frame
        const double c0 = cpuSeconds(pid);
        const auto t0 = Clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(10));
        const double cpu = cpuSeconds(pid) - c0;
        const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
        kill(pid, SIGTERM);
        const int rc = finish(pid);
        if (rc != 0) state.SkipWithError(("exit status " + std::to_string(rc) + ": " + slurp(dir / "err.txt")).c_str());
        state.SetIterationTime(wall);
        state.counters["cpu_percent"] = 100 * cpu / wall;
        state.counters["cpu_ms"] = cpu * 1000;
    }
}

void BM_ScriptedPlay(benchmark::State& state) {
    const fs::path dir = fresh("play");
    // The script, made once by play_script, ending on the dialog's dump.
    {
        const int rc = std::system(("'" KAVESSA_PLAY_SCRIPT "' --height 1200 > '" + (dir / "s.txt").string() + "'").c_str());
        if (rc != 0) {
            state.SkipWithError("play_script failed");
            return;
        }
        std::ofstream(dir / "s.txt", std::ios::app) << "dump " << (dir / "end.json").string() << "\n";
    }
    double gameMs = 0, wall = 0;
    for (auto _ : state) {
        fs::remove_all(dir / "data");
        const double s = timed(state, {KAVESSA_BINARY, "--headless", "--screen", "640x960", "--seed", "7",
                                       "--data-dir", (dir / "data").string(), "--script", (dir / "s.txt").string()},
                               dir);
        state.SetIterationTime(s);
        const std::string dump = slurp(dir / "end.json");
        const auto at = dump.find("\"time_ms\":");
        if (dump.find("\"reward_group\"") == std::string::npos || at == std::string::npos) {
            state.SkipWithError("the run did not reach the end-of-game dialog");
            return;
        }
        gameMs = std::stod(dump.substr(at + 10));
        wall += s;
    }
    state.counters["game_s"] = gameMs / 1000;
    state.counters["speedup"] = gameMs / 1000 / (wall / static_cast<double>(state.iterations()));
}

// Peak resident memory of a headless run of `taps` taps on the title's mail
// button, in MB.
double peakMb(benchmark::State& state, long taps) {
    const fs::path dir = fresh("long-" + std::to_string(taps));
    {
        std::ofstream script(dir / "s.txt");
        for (long i = 0; i < taps; ++i) script << "tap 715 930\n";
    }
    const pid_t pid = spawn({KAVESSA_BINARY, "--headless", "--screen", "640x960", "--data-dir",
                             (dir / "data").string(), "--script", (dir / "s.txt").string()},
                            dir);
    int status = 0;
    rusage use{};
    if (pid <= 0 || wait4(pid, &status, 0, &use) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        state.SkipWithError(("the long run failed: " + slurp(dir / "err.txt")).c_str());
        return 0;
    }
    fs::remove_all(dir);
    return static_cast<double>(use.ru_maxrss) / 1024;
}

void BM_LongScript(benchmark::State& state) {
    for (auto _ : state) {
        const auto t0 = Clock::now();
        const double small = peakMb(state, 20000), large = peakMb(state, 500000);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - t0).count());
        state.counters["mb_20k"] = small;
        state.counters["mb_500k"] = large;
        state.counters["ratio"] = small > 0 ? large / small : 0;
    }
}

}  // namespace

int main(int argc, char** argv) {
    work = fs::temp_directory_path() / ("kavessa-process-bench-" + std::to_string(getpid()));
    fs::create_directories(work);
    std::vector<char*> args(argv, argv + argc);
    benchmark::RegisterBenchmark("Startup", BM_Startup)
        ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20)->Repetitions(3);
    benchmark::RegisterBenchmark("ScriptedPlay", BM_ScriptedPlay)
        ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
    benchmark::RegisterBenchmark("Idle", BM_Idle)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
    benchmark::RegisterBenchmark("LongScript", BM_LongScript)
        ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
    bench::Report report(args);
    report.run();
    std::error_code ec;
    fs::remove_all(work, ec);

    std::printf("\nstart-up: game %.1f ms, raw SDL2 %.1f ms\n", report.counter("Startup", "game_ms"),
                report.counter("Startup", "raw_ms"));
    std::printf("RATIO start-up game/raw = %.2f (target <= 1.30)\n", report.counter("Startup", "ratio"));
    std::printf("RATIO idle on the title screen: CPU %.3f %% of wall time (%.1f ms in 10 s; target <= 1 %%)\n",
                report.counter("Idle", "cpu_percent"), report.counter("Idle", "cpu_ms"));
    std::printf("RATIO scripted play of all fifty questions: %.0fx faster than the %.0f s of game time "
                "(target >= 50x)\n",
                report.counter("ScriptedPlay", "speedup"), report.counter("ScriptedPlay", "game_s"));
    std::printf("RATIO peak memory of a 500,000-tap script / a 20,000-tap one = %.2f (%.0f MB against %.0f MB; "
                "target <= 2)\n",
                report.counter("LongScript", "ratio"), report.counter("LongScript", "mb_500k"),
                report.counter("LongScript", "mb_20k"));
    return 0;
}
