// The worst frame of every screen, entry frames included, through the
// engine, against a raw SDL2 program drawing the same frames in full on the
// same renderer; and the cached frame (the success screen's busiest frames,
// about 1100 to 1300 ms after it was entered, where the engine draws most of
// the picture from its layer). Prints engine / raw per screen.
//
//   frame_bench [--renderer software|opengl|offscreen] [--screen WxH] [--repetitions N]
//               [--no-layer] [--frames] [--title-stand MS] [--resume-stand MS]
//   frame_bench --play [--questions N] [--renderer R] [--screen WxH] [--repetitions N] [--frames]
//
// --play: the whole game as play_script plays it (fifty questions, every
// success screen, every fade, to the end-of-game dialog), every frame drawn
// at 30 a second as a player's game runs, against raw drawing the busiest
// frame (the first success screen's frame with the most objects) in full,
// 90 times at the same pace, the two by turns. A drawn frame counts its own
// work and what the still frames before it ran into its 30 fps step (their
// work is shown nowhere else). Prints the worst frame and the 99th
// percentile against raw's median, and where each repetition's worst
// frames fall.
//
// Every repetition plays the whole tour (bench/Tour.hpp) on a fresh window,
// so the first success screen finds its images not yet loaded, as a player
// does. The engine's frames are real ones: touches, the engine's frame
// (timers, tweens, the fade), then the draw and present when anything
// changed, all timed together. The raw side draws each of those frames in
// full from textures it loaded before the clock started: the images
// (SDL_RenderCopyF, SDL_RenderCopyExF for the mirrored flashes), the texts
// as the engine renders them, the rounded panels as fans of triangles
// (SDL_RenderGeometry), with the engine's filters, then SDL_RenderPresent.
// The engine's tour and the raw draws take turns going first. Figures are
// medians over the repetitions of each one's worst frame.
//
// software and opengl draw in a real window (run under xvfb-run where there
// is no display); offscreen is the game's --headless. --no-layer turns the
// engine's layer off; --frames prints every frame of the last repetition;
// --engine-only leaves the raw side out (for profiling the engine alone);
// --frames also prints when each frame began on CLOCK_MONOTONIC, the clock
// of `perf record -k CLOCK_MONOTONIC`, for `perf report --time` on one frame;
// --plain-allocator leaves the C library's allocator as a plain program has
// it, for builds of the game from before game/main.cpp set it;
// --title-stand MS stands on the title that long before tapping Start (a
// second by default; 0 taps on its first frame, as the tour once did);
// --resume-stand MS draws question 49's success screen that long after the
// undrawn questions before Next (700 by default; the tour once took 100).

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/Rig.hpp"
#include "bench/Tour.hpp"

namespace {

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

struct Worst {
    double ms = 0;
    std::string where;  // the frame: screen time
};

// The worst frame of each screen in one run of the tour.
std::map<std::string, Worst> worstByScreen(const std::vector<bench::TourFrame>& frames) {
    std::map<std::string, Worst> out;
    for (const auto& f : frames) {
        Worst& w = out[f.screen];
        if (f.ms >= w.ms) {
            w.ms = f.ms;
            w.where = std::to_string(static_cast<int>(f.atMs)) + " ms";
        }
    }
    return out;
}

// The mean of the cached frames of the first success screen.
double cachedFrames(const std::vector<bench::TourFrame>& frames) {
    double sum = 0;
    int n = 0;
    for (const auto& f : frames) {
        if (f.screen == "success" && f.drawn && f.atMs >= 1100 && f.atMs <= 1300) {
            sum += f.ms;
            ++n;
        }
        if (n > 0 && f.screen != "success") break;
    }
    return n ? sum / n : 0;
}

// Whether the rig got the renderer and the window size asked for; says so
// when not (a machine without OpenGL skips those figures).
bool available(bench::Rig& rig, const bench::RigOptions& opt, const std::string& want, const char* what,
               const std::string& screen) {
    if (rig.ok() && rig.rendererName() == want && rig.platform.window().pixelWidth() == opt.width &&
        rig.platform.window().pixelHeight() == opt.height) {
        return true;
    }
    std::printf("%s (%s %s): renderer not available here (%s; got %s)\n", what, opt.renderer.c_str(), screen.c_str(),
                rig.error().c_str(), rig.ok() ? rig.rendererName().c_str() : "none");
    return false;
}

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[static_cast<std::size_t>(p * static_cast<double>(v.size() - 1))];
}

std::string describe(const bench::TourFrame& f) {
    char buf[160];
    std::snprintf(buf, sizeof buf,
                  "%5.1f ms (%.1f of still frames)  %s%s%s at %.0f ms%s, %zu from the layer, %+.1f MB of images",
                  f.ms + f.lateMs, f.lateMs, f.screen.c_str(), f.question ? " q" : "",
                  f.question ? std::to_string(f.question).c_str() : "", f.atMs, f.drawn ? "" : " (not drawn)",
                  f.fromLayer, f.imageBytes / 1e6);
    return buf;
}

// The whole play against raw drawing its busiest frame in full, by turns:
// the success frame with the most objects, as the goal was first measured,
// and the captured frame (success or fade) that costs raw the most to draw.
int playBench(const bench::RigOptions& opt, const std::string& renderer, const std::string& screen, int repetitions,
              const bench::PlayOptions& play, bool printFrames) {
    const std::string want = renderer == "offscreen" ? "software" : renderer;
    bench::RawFrames raw;
    int busiest = -1, costliest = -1;
    std::string costliestIs;  // its screen and time
    std::vector<double> worst, p99, typical, rawBusiest, rawWorst, rawCostliest;
    std::size_t frames = 0;
    for (int rep = 0; rep < repetitions; ++rep) {
        bench::Rig rig(opt);
        if (!available(rig, opt, want, "window play", screen)) return 0;
        rig.draw();  // the first title frame: start-up, timed by process_bench
        std::vector<double> rawMs, costMs;
        auto runRaw = [&] {
            std::string error;
            if (!raw.load(rig, error)) {
                std::printf("raw frames: %s\n", error.c_str());
                std::exit(1);
            }
            if (costliest < 0) {
                double most = -1;
                for (int i = 0; i < raw.count(); ++i) {
                    const double ms = median(bench::timeRawFrame(raw, i, 5, opt.gameAllocator));
                    if (ms > most) {
                        most = ms;
                        costliest = i;
                    }
                }
            }
            rawMs = bench::timeRawFrame(raw, busiest, 90, opt.gameAllocator);
            if (costliest != busiest) {
                costMs = bench::timeRawFrame(raw, costliest, 90, opt.gameAllocator);
                // Five draws can pick a frame that ninety show cheaper.
                if (median(costMs) < median(rawMs)) costliest = busiest;
            }
            if (costliest == busiest) costMs = rawMs;
            raw.unload();
        };
        std::vector<bench::TourFrame> game;
        if (rep == 0) {
            game = bench::runPlay(rig, &raw, play);
            for (const auto& f : game) {
                if (f.raw >= 0 && (busiest < 0 || raw.objects(f.raw) > raw.objects(busiest))) busiest = f.raw;
            }
            if (busiest < 0) {
                std::printf("the play drew no success screen\n");
                return 1;
            }
            runRaw();
            for (const auto& f : game) {
                if (f.raw == costliest) costliestIs = f.screen + " at " + std::to_string(std::lround(f.atMs)) + " ms";
            }
        } else if (rep % 2) {
            runRaw();
            rig.eng.stage.markChanged();
            game = bench::runPlay(rig, nullptr, play);
        } else {
            game = bench::runPlay(rig, nullptr, play);
            runRaw();
        }
        // A frame as the player sees it: its own work, and what the still
        // frames since the last drawn one (shown nowhere themselves) ran
        // into its step. The lateness a drawn frame passes on is its own,
        // counted once, there.
        std::vector<bench::TourFrame> shown;
        double carried = 0;  // lateness the last drawn frame passed on
        bool afterDrawn = true;
        for (auto f : game) {
            if (afterDrawn) carried = f.lateMs;
            afterDrawn = f.drawn;
            if (!f.drawn) continue;
            f.lateMs = std::max(0.0, f.lateMs - carried);
            shown.push_back(f);
        }
        game = shown;
        std::vector<double> ms;
        for (const auto& f : game) ms.push_back(f.ms + f.lateMs);
        frames = game.size();
        worst.push_back(percentile(ms, 1));
        p99.push_back(percentile(ms, 0.99));
        typical.push_back(percentile(ms, 0.5));
        rawBusiest.push_back(median(rawMs));
        rawWorst.push_back(percentile(rawMs, 1));
        rawCostliest.push_back(median(costMs));
        // Where the worst frames fall.
        std::vector<std::size_t> order(game.size());
        for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
        std::partial_sort(order.begin(), order.begin() + std::min<std::size_t>(6, order.size()), order.end(),
                          [&](std::size_t a, std::size_t b) { return ms[a] > ms[b]; });
        std::printf("repetition %d: raw's busiest frame %.1f ms (worst of its 90: %.1f); the play's worst frames:\n",
                    rep + 1, rawBusiest.back(), rawWorst.back());
        for (std::size_t i = 0; i < std::min<std::size_t>(6, order.size()); ++i) {
            std::printf("  %s (began %.6f s)\n", describe(game[order[i]]).c_str(), game[order[i]].startS);
        }
        if (printFrames && rep + 1 == repetitions) {
            for (const auto& f : game) std::printf("    %s (began %.6f s)\n", describe(f).c_str(), f.startS);
        }
        std::fflush(stdout);
        std::fprintf(stderr, "repetition %d of %d done\n", rep + 1, repetitions);
    }
    const double r = median(rawBusiest);
    std::printf(
        "RATIO window play %s %s (%d questions, %zu frames) worst frame / raw's busiest = %.2f (%.1f ms against %.1f "
        "ms; p99 %.1f ms = %.2f, median frame %.1f ms; raw's own worst of 90 %.1f ms; target <= 1.10)\n",
        renderer.c_str(), screen.c_str(), std::clamp(play.questions, 1, 50), frames, r > 0 ? median(worst) / r : 0,
        median(worst), r, median(p99), r > 0 ? median(p99) / r : 0, median(typical), median(rawWorst));
    const double c = median(rawCostliest);
    std::printf(
        "RATIO window play %s %s worst frame / raw's costliest captured frame (%s) = %.2f (%.1f ms against %.1f "
        "ms; p99 %.2f; target <= 1.10)\n",
        renderer.c_str(), screen.c_str(), costliestIs.c_str(), c > 0 ? median(worst) / c : 0, median(worst), c,
        c > 0 ? median(p99) / c : 0);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::string renderer = bench::defaultRenderer(), screen = "1080x1920";
    int repetitions = 5;
    bool layer = true, printFrames = false, engineOnly = false, gameAllocator = true;
    bench::TourOptions tour;
    bench::PlayOptions play;
    bool playMode = false;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--renderer") && i + 1 < argc) {
            renderer = argv[++i];
        } else if (!std::strcmp(argv[i], "--screen") && i + 1 < argc && std::strchr(argv[i + 1], 'x')) {
            screen = argv[++i];
        } else if (!std::strcmp(argv[i], "--repetitions") && i + 1 < argc) {
            repetitions = std::max(1, std::atoi(argv[++i]));
        } else if (!std::strcmp(argv[i], "--no-layer")) {
            layer = false;
        } else if (!std::strcmp(argv[i], "--frames")) {
            printFrames = true;
        } else if (!std::strcmp(argv[i], "--engine-only")) {
            engineOnly = true;
        } else if (!std::strcmp(argv[i], "--plain-allocator")) {
            gameAllocator = false;
        } else if (!std::strcmp(argv[i], "--title-stand") && i + 1 < argc) {
            tour.titleStandMs = std::max(0, std::atoi(argv[++i]));
        } else if (!std::strcmp(argv[i], "--resume-stand") && i + 1 < argc) {
            tour.resumeStandMs = std::max(0, std::atoi(argv[++i]));
        } else if (!std::strcmp(argv[i], "--play")) {
            playMode = true;
        } else if (!std::strcmp(argv[i], "--questions") && i + 1 < argc) {
            play.questions = std::atoi(argv[++i]);
        } else {
            std::fprintf(stderr,
                         "usage: frame_bench [--renderer R] [--screen WxH] [--repetitions N] [--no-layer] [--frames] "
                         "[--engine-only] [--plain-allocator] [--title-stand MS] [--resume-stand MS] [--play "
                         "[--questions N]]\n");
            return 2;
        }
    }
    bench::RigOptions opt;
    opt.renderer = renderer;
    opt.width = std::atoi(screen.c_str());
    opt.height = std::atoi(std::strchr(screen.c_str(), 'x') + 1);
    opt.files = bench::tourFiles();
    opt.gameAllocator = gameAllocator;
    play.titleStandMs = tour.titleStandMs;
    if (playMode) return playBench(opt, renderer, screen, repetitions, play, printFrames);
    const std::string want = renderer == "offscreen" ? "software" : renderer;

    bench::RawFrames raw;
    std::vector<bench::TourFrame> reference;  // the first run's frames, whose draw lists raw keeps
    std::map<std::string, std::vector<double>> engineWorst, rawWorst;
    std::map<std::string, std::string> where;
    std::vector<double> cachedEngine, cachedRaw;
    std::vector<bench::TourFrame> lastEngine, lastRaw;
    for (int rep = 0; rep < repetitions; ++rep) {
        bench::Rig rig(opt);
        if (!available(rig, opt, want, "worst frames", screen)) return 0;
        rig.platform.renderer().setLayerCache(layer);
        rig.draw();  // the first title frame: start-up, timed by process_bench
        std::vector<bench::TourFrame> engine, rawTimes;
        std::string error;
        auto runRaw = [&] {
            if (engineOnly) {
                rawTimes = reference;
                return;
            }
            if (!raw.load(rig, error)) {
                std::printf("raw frames: %s\n", error.c_str());
                std::exit(1);
            }
            rawTimes = bench::timeRaw(reference, raw, gameAllocator);
            raw.unload();
        };
        if (rep == 0) {
            reference = engine = bench::runTour(rig, &raw, tour);
            runRaw();
        } else if (rep % 2) {
            runRaw();
            rig.eng.stage.markChanged();
            engine = bench::runTour(rig, nullptr, tour);
        } else {
            engine = bench::runTour(rig, nullptr, tour);
            runRaw();
        }
        if (engine.size() != reference.size()) {
            std::printf("the tour ran differently: %zu frames, then %zu\n", reference.size(), engine.size());
            return 1;
        }
        for (const auto& [s, w] : worstByScreen(engine)) {
            engineWorst[s].push_back(w.ms);
            if (rep == 0) where[s] = w.where;
        }
        for (const auto& [s, w] : worstByScreen(rawTimes)) rawWorst[s].push_back(w.ms);
        cachedEngine.push_back(cachedFrames(engine));
        cachedRaw.push_back(cachedFrames(rawTimes));
        lastEngine = engine;
        lastRaw = rawTimes;
        std::fprintf(stderr, "repetition %d of %d done\n", rep + 1, repetitions);
    }

    if (printFrames) {
        std::printf("%-13s %8s %9s %9s %7s %18s\n", "screen", "at ms", "engine", "raw", "objects", "began (s)");
        for (std::size_t i = 0; i < lastEngine.size(); ++i) {
            const auto& f = lastEngine[i];
            if (!f.drawn && f.ms < 1) continue;
            std::printf("%-13s %8.0f %9.2f %9.2f %7zu %18.6f\n", f.screen.c_str(), f.atMs, f.ms, lastRaw[i].ms,
                        reference[i].raw >= 0 ? raw.objects(reference[i].raw) : 0, f.startS);
        }
    }
    const char* label = layer ? "" : " (layer off)";
    std::printf(
        "\nworst frame of each screen, %s %s%s, median of %d: engine ms / raw ms (the engine's worst "
        "frame in the first run)\n",
        renderer.c_str(), screen.c_str(), label, repetitions);
    for (const auto& [s, v] : engineWorst) {
        const double e = median(v), r = median(rawWorst[s]);
        std::printf(
            "RATIO worst frame %s %s %-12s engine/raw = %.2f (%.1f ms against %.1f ms, at %s; target "
            "<= 1.10%s)\n",
            renderer.c_str(), screen.c_str(), s.c_str(), r > 0 ? e / r : 0, e, r, where[s].c_str(),
            renderer == "opengl" ? "" : ", under 33 ms");
    }
    const double ce = median(cachedEngine), cr = median(cachedRaw);
    std::printf("RATIO cached frame %s %s%s engine/raw = %.2f (%.2f ms against %.2f ms)\n", renderer.c_str(),
                screen.c_str(), label, cr > 0 ? ce / cr : 0, ce, cr);
    return 0;
}
