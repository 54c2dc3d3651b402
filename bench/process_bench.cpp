// The real game binary, as a player starts it and as a script plays it:
//   Startup/R/WxH: process start to the first title frame shown, against
//     raw_title (a raw SDL2 program opening the same window and loading the
//     same title images), on renderer R (software, opengl) at screen WxH.
//     Both run with first_present preloaded, which ends them as their first
//     frame is shown, so neither's tear-down counts. The game runs as a
//     player starts it, with no script.
//   Idle: the interactive game left on its title screen for 10 s; its CPU
//     time over that span, from /proc, against the wall time.
//   ScriptedPlay: a --headless run of all fifty questions to the end-of-game
//     dialog, against the game time it covers. Headless draws no frame at
//     all (only shots would): this is the engine's pace alone.
//   WindowPlay/R: the same play in a 1080 x 1920 window on renderer R, every
//     frame drawn and shown (on the script's virtual clock, so frames follow
//     each other with no wait). present_log notes each frame shown: the
//     worst gap between two is the worst frame, work of the frames between
//     included. The peak resident memory of the run is the kernel's.
//   LongScript: the peak memory of a headless run of 500,000 taps (each
//     one a click and a mail request recorded) against one of 20,000: the
//     event log and the script stay bounded, so it barely grows.
//   Memory/R: resident memory at the end of question 1's success screen and
//     at the end of question 50's, each the last frame of its own run (flat:
//     the same); and the game's peak over the whole play against raw_title
//     --all (every image a game shows, loaded as textures and drawn once).
// Runs need a display: run under xvfb-run (scripts/bench.sh does), with
// SDL_AUDIODRIVER=dummy on a machine without sound.
//
//   process_bench [Google Benchmark flags]
//
// KAVESSA_BENCH_BINARY names another build of the game to run instead of
// this one's (for figures of an earlier version in the same benchmark).

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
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

std::string binary() {
    const char* other = std::getenv("KAVESSA_BENCH_BINARY");
    return other && *other ? other : KAVESSA_BINARY;
}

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

struct Exit {
    int status = -1;     // exit status, -1 when killed or not started
    double peakMiB = 0;  // the process's peak resident memory
};

Exit finish(pid_t pid) {
    Exit x;
    int status = 0;
    rusage ru{};
    if (pid <= 0 || wait4(pid, &status, 0, &ru) != pid) return x;
    x.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    x.peakMiB = static_cast<double>(ru.ru_maxrss) / 1024;  // kilobytes on Linux
    return x;
}

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Runs argv to its end; the wall time in seconds, or an error on state.
double timed(benchmark::State& state, const std::vector<std::string>& argv, const fs::path& dir,
             const std::vector<std::string>& env = {}, Exit* out = nullptr) {
    const auto t0 = Clock::now();
    const Exit x = finish(spawn(argv, dir, env));
    const double s = std::chrono::duration<double>(Clock::now() - t0).count();
    if (x.status != 0) {
        state.SkipWithError(("exit status " + std::to_string(x.status) + ": " + slurp(dir / "err.txt")).c_str());
    }
    if (out) *out = x;
    return s;
}

bool haveDisplay(benchmark::State& state) {
    if (std::getenv("DISPLAY")) return true;
    state.SkipWithError("no DISPLAY: run under xvfb-run");
    return false;
}

// The environment that makes SDL use renderer r, batched as the game's own
// choice is. Software shows its pixels as on a machine without OpenGL.
std::vector<std::string> rendererEnv(const std::string& r) {
    if (r == "software") {
        return {"SDL_RENDER_DRIVER=software", "SDL_RENDER_BATCHING=1", "SDL_FRAMEBUFFER_ACCELERATION=0"};
    }
    return {"SDL_RENDER_DRIVER=" + r, "SDL_RENDER_BATCHING=1"};
}

const char* kRenderers[] = {"software", "opengl"};

// Game and raw program by turns, so a slow spell of the machine falls on
// both; the ratio is of their summed times.
void BM_Startup(benchmark::State& state, std::string renderer, std::string screen) {
    if (!haveDisplay(state)) return;
    const fs::path dir = fresh("startup");
    std::vector<std::string> env = rendererEnv(renderer);
    env.push_back("LD_PRELOAD=" KAVESSA_FIRST_PRESENT);
    // The first run seeds the lifeline boxes; every timed run reads them.
    const std::vector<std::string> game{binary(), "--data-dir", (dir / "data").string(), "--screen", screen};
    const std::vector<std::string> raw{KAVESSA_RAW_TITLE, KAVESSA_ASSET_DIR, screen};
    finish(spawn(game, dir, env));
    double g = 0, r = 0;
    bool gameFirst = true;
    for (auto _ : state) {
        double a, b;
        if (gameFirst) {
            a = timed(state, game, dir, env);
            b = timed(state, raw, dir, env);
        } else {
            b = timed(state, raw, dir, env);
            a = timed(state, game, dir, env);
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
        const pid_t pid = spawn({binary(), "--data-dir", (dir / "data").string()}, dir);
        std::this_thread::sleep_for(std::chrono::seconds(2));  // start-up and the first frame
        const double c0 = cpuSeconds(pid);
        const auto t0 = Clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(10));
        const double cpu = cpuSeconds(pid) - c0;
        const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
        kill(pid, SIGTERM);
        const Exit x = finish(pid);
        if (x.status != 0) {
            state.SkipWithError(("exit status " + std::to_string(x.status) + ": " + slurp(dir / "err.txt")).c_str());
        }
        state.SetIterationTime(wall);
        state.counters["cpu_percent"] = 100 * cpu / wall;
        state.counters["cpu_ms"] = cpu * 1000;
    }
}

// The script from play_script with these arguments, ending on a dump.
fs::path script(benchmark::State& state, const fs::path& dir, const std::string& args) {
    const fs::path s = dir / "s.txt";
    const int rc = std::system(("'" KAVESSA_PLAY_SCRIPT "' " + args + " > '" + s.string() + "'").c_str());
    if (rc != 0) {
        state.SkipWithError("play_script failed");
        return {};
    }
    std::ofstream(s, std::ios::app) << "dump " << (dir / "end.json").string() << "\n";
    return s;
}

// The game time the dump at the end of a run gives, in ms; 0 when the
// run did not get to the end-of-game dialog.
double gameMsAtDialog(const fs::path& dir) {
    const std::string dump = slurp(dir / "end.json");
    const auto at = dump.find("\"time_ms\":");
    if (dump.find("\"reward_group\"") == std::string::npos || at == std::string::npos) return 0;
    return std::stod(dump.substr(at + 10));
}

void BM_ScriptedPlay(benchmark::State& state) {
    const fs::path dir = fresh("play");
    const fs::path s = script(state, dir, "--height 1200");
    if (s.empty()) return;
    double gameMs = 0, wall = 0;
    for (auto _ : state) {
        fs::remove_all(dir / "data");
        const double t = timed(state,
                               {binary(), "--headless", "--screen", "640x960", "--seed", "7", "--data-dir",
                                (dir / "data").string(), "--script", s.string()},
                               dir);
        state.SetIterationTime(t);
        gameMs = gameMsAtDialog(dir);
        if (gameMs <= 0) {
            state.SkipWithError("the run did not reach the end-of-game dialog");
            return;
        }
        wall += t;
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
    const pid_t pid = spawn({KAVESSA_BINARY, "--headless", "--screen", "640x960", "--data-dir", (dir / "data").string(),
                             "--script", (dir / "s.txt").string()},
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

struct Presents {
    std::vector<long long> ns, rss;
};

Presents readPresents(const fs::path& p) {
    Presents out;
    std::ifstream in(p);
    long long t = 0, r = 0;
    while (in >> t >> r) {
        out.ns.push_back(t);
        out.rss.push_back(r);
    }
    return out;
}

// A windowed scripted run at 1080 x 1920 on renderer r, every frame drawn.
struct WindowRun {
    double wall = 0, gameMs = 0, worstMs = 0, lastMiB = 0;
    std::size_t frames = 0;
    Exit exit;
};

WindowRun windowRun(benchmark::State& state, const std::string& renderer, const std::string& scriptArgs) {
    WindowRun run;
    const fs::path dir = fresh("window");
    const fs::path s = script(state, dir, "--height 1423 " + scriptArgs);
    if (s.empty()) return run;
    std::vector<std::string> env = rendererEnv(renderer);
    env.push_back("LD_PRELOAD=" KAVESSA_PRESENT_LOG);
    env.push_back("KAVESSA_PRESENT_LOG=" + (dir / "presents.txt").string());
    run.wall = timed(state,
                     {binary(), "--screen", "1080x1920", "--seed", "7", "--data-dir", (dir / "data").string(),
                      "--script", s.string()},
                     dir, env, &run.exit);
    const Presents p = readPresents(dir / "presents.txt");
    run.frames = p.ns.size();
    for (std::size_t i = 1; i < p.ns.size(); ++i) {
        run.worstMs = std::max(run.worstMs, static_cast<double>(p.ns[i] - p.ns[i - 1]) / 1e6);
    }
    if (!p.rss.empty()) run.lastMiB = static_cast<double>(p.rss.back()) / (1 << 20);
    run.gameMs = gameMsAtDialog(dir);
    return run;
}

void BM_WindowPlay(benchmark::State& state, std::string renderer) {
    if (!haveDisplay(state)) return;
    for (auto _ : state) {
        const WindowRun run = windowRun(state, renderer, "");
        if (run.exit.status != 0) return;
        if (run.gameMs <= 0) {
            state.SkipWithError("the run did not reach the end-of-game dialog");
            return;
        }
        state.SetIterationTime(run.wall);
        state.counters["speedup"] = run.gameMs / 1000 / run.wall;
        state.counters["frames"] = static_cast<double>(run.frames);
        state.counters["worst_frame_ms"] = run.worstMs;
        state.counters["peak_MiB"] = run.exit.peakMiB;
    }
}

void BM_Memory(benchmark::State& state, std::string renderer) {
    if (!haveDisplay(state)) return;
    for (auto _ : state) {
        const WindowRun one = windowRun(state, renderer, "--questions 1");
        const WindowRun fifty = windowRun(state, renderer, "--no-dialog");
        const WindowRun all = windowRun(state, renderer, "");
        const fs::path dir = fresh("raw-memory");
        Exit raw;
        timed(state, {KAVESSA_RAW_TITLE, KAVESSA_ASSET_DIR, "1080x1920", "--all"}, dir, rendererEnv(renderer), &raw);
        if (one.exit.status != 0 || fifty.exit.status != 0 || all.exit.status != 0 || raw.status != 0) return;
        state.SetIterationTime(one.wall + fifty.wall + all.wall);
        state.counters["q1_MiB"] = one.lastMiB;
        state.counters["q50_MiB"] = fifty.lastMiB;
        state.counters["flat"] = one.lastMiB > 0 ? fifty.lastMiB / one.lastMiB : 0;
        state.counters["peak_MiB"] = all.exit.peakMiB;
        state.counters["raw_MiB"] = raw.peakMiB;
        state.counters["ratio"] = raw.peakMiB > 0 ? all.exit.peakMiB / raw.peakMiB : 0;
    }
}

}  // namespace

int main(int argc, char** argv) {
    work = fs::temp_directory_path() / ("kavessa-process-bench-" + std::to_string(getpid()));
    fs::create_directories(work);
    std::vector<char*> args(argv, argv + argc);
    for (const char* r : kRenderers) {
        for (const char* screen : {"640x960", "1080x1920"}) {
            benchmark::RegisterBenchmark(("Startup/" + std::string(r) + "/" + screen).c_str(), BM_Startup, r, screen)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond)
                ->Iterations(20)
                ->Repetitions(3);
        }
    }
    benchmark::RegisterBenchmark("ScriptedPlay", BM_ScriptedPlay)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1)
        ->Repetitions(3);
    for (const char* r : kRenderers) {
        benchmark::RegisterBenchmark(("WindowPlay/" + std::string(r)).c_str(), BM_WindowPlay, r)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1)
            ->Repetitions(2);
        benchmark::RegisterBenchmark(("Memory/" + std::string(r)).c_str(), BM_Memory, r)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
    }
    benchmark::RegisterBenchmark("Idle", BM_Idle)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
    benchmark::RegisterBenchmark("LongScript", BM_LongScript)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
    bench::Report report(args);
    report.run();
    std::error_code ec;
    fs::remove_all(work, ec);

    std::printf("\n");
    for (const char* r : kRenderers) {
        for (const char* screen : {"640x960", "1080x1920"}) {
            const std::string n = "Startup/" + std::string(r) + "/" + screen;
            std::printf("RATIO start-up %s %s game/raw = %.2f (%.1f ms against %.1f ms; target <= 1.10)\n", r, screen,
                        report.counter(n, "ratio"), report.counter(n, "game_ms"), report.counter(n, "raw_ms"));
        }
    }
    std::printf("RATIO idle on the title screen: CPU %.3f %% of wall time (%.1f ms in 10 s; target <= 1 %%)\n",
                report.counter("Idle", "cpu_percent"), report.counter("Idle", "cpu_ms"));
    std::printf(
        "RATIO scripted play of all fifty questions, headless (no frame drawn): %.0fx faster than the %.0f s "
        "of game time (target >= 50x)\n",
        report.counter("ScriptedPlay", "speedup"), report.counter("ScriptedPlay", "game_s"));
    std::printf(
        "RATIO peak memory of a 500,000-tap script / a 20,000-tap one = %.2f (%.0f MB against %.0f MB; "
        "target <= 2)\n",
        report.counter("LongScript", "ratio"), report.counter("LongScript", "mb_500k"),
        report.counter("LongScript", "mb_20k"));
    for (const char* r : kRenderers) {
        const std::string w = "WindowPlay/" + std::string(r), m = "Memory/" + std::string(r);
        std::printf(
            "RATIO scripted play of all fifty questions in a %s window at 1080x1920, every frame drawn: %.0fx "
            "faster than game time; worst frame %.1f ms over %.0f frames\n",
            r, report.counter(w, "speedup"), report.counter(w, "worst_frame_ms"), report.counter(w, "frames"));
        std::printf(
            "RATIO peak memory %s 1080x1920 game/raw = %.2f (%.0f MiB against %.0f MiB holding every image; "
            "target <= 1.20)\n",
            r, report.counter(m, "ratio"), report.counter(m, "peak_MiB"), report.counter(m, "raw_MiB"));
        std::printf(
            "RATIO memory %s 1080x1920 after question 50 / after question 1 = %.2f (%.0f MiB against %.0f "
            "MiB; target: flat)\n",
            r, report.counter(m, "flat"), report.counter(m, "q50_MiB"), report.counter(m, "q1_MiB"));
    }
    return 0;
}
