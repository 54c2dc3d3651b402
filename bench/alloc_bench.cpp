// Heap allocations per frame during the steady part of the success
// screen's animation: from just after its last objects are made (the third
// burst, 1000 ms after entry) until the button stops (2000 ms). Each frame
// runs as the desktop loop runs it: the engine's frame, then a draw when
// anything changed. Every malloc-family call of the process is counted (SDL's
// own included), and C++ operator new on its own.
//
//   alloc_bench [--renderer software|opengl|offscreen] [--trace] [--plain-allocator] [Google Benchmark flags]
//
// The renderers are frame_bench's. A first success screen is played through
// before counting, so what a running game has already grown is not counted.
//
// --trace writes the call stack of every counted allocation to standard
// error (symbols as backtrace_symbols_fd gives them), to find their source.
// --plain-allocator: as frame_bench's.

#include <benchmark/benchmark.h>
#include <execinfo.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "bench/Report.hpp"
#include "bench/Rig.hpp"
#include "game/data/QuestionBank.hpp"

namespace {

std::atomic<bool> counting{false};
std::atomic<long> mallocs{0}, news{0};
bool trace = false;
thread_local bool inTrace = false;

void counted() {
    mallocs.fetch_add(1, std::memory_order_relaxed);
    if (!trace || inTrace) return;
    inTrace = true;
    void* frames[24];
    const int n = backtrace(frames, 24);
    static const char line[] = "-- allocation\n";
    (void)!write(2, line, sizeof line - 1);
    backtrace_symbols_fd(frames + 1, n - 1, 2);
    inTrace = false;
}

}  // namespace

#ifndef KAVESSA_NO_MALLOC_HOOK
// The C library's allocator under its own names, so these can count.
extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);
void __libc_free(void*);

void* malloc(std::size_t n) {
    if (counting.load(std::memory_order_relaxed)) counted();
    return __libc_malloc(n);
}
void* calloc(std::size_t k, std::size_t n) {
    if (counting.load(std::memory_order_relaxed)) counted();
    return __libc_calloc(k, n);
}
void* realloc(void* p, std::size_t n) {
    if (counting.load(std::memory_order_relaxed)) counted();
    return __libc_realloc(p, n);
}
void* memalign(std::size_t a, std::size_t n) {
    if (counting.load(std::memory_order_relaxed)) counted();
    return __libc_memalign(a, n);
}
void* aligned_alloc(std::size_t a, std::size_t n) { return memalign(a, n); }
int posix_memalign(void** out, std::size_t a, std::size_t n) {
    *out = memalign(a, n);
    return *out ? 0 : 12;  // ENOMEM
}
void free(void* p) { __libc_free(p); }
}
#endif

void* operator new(std::size_t n) {
    if (counting.load(std::memory_order_relaxed)) news.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

bench::Rig* rig = nullptr;
int question = 0;  // the question whose success screen is on show

// Runs frames as the desktop loop does until ms of game time have passed.
void play(double ms) {
    const engine::Ticks end = rig->eng.now() + engine::msToTicks(ms);
    while (rig->eng.now() + engine::kFrameTicks <= end) {
        rig->frame();
        if (rig->eng.stage.changed()) rig->draw();
    }
}

void tap(double x, double y) {
    rig->eng.touch(0, engine::Phase::Began, x, y);
    play(1000.0 / 30);
    rig->eng.touch(0, engine::Phase::Ended, x, y);
}

// On to the next question's success screen, just entered.
void nextSuccess() {
    const double h = rig->contentHeight();
    if (question == 0) {
        tap(400, h - 200);  // Start
        play(300);
    } else {
        tap(400, h - 235);  // Continue
        play(600);
    }
    ++question;
    const int k = kavessa::questionRecord(question).correctAnswer;
    tap(400, h - 750 + 150 * (k - 1) + 50);
}

void BM_SuccessSteadyFrames(benchmark::State& state) {
    long frames = 0, allocs = 0, cxx = 0, worst = 0;
    double seconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        nextSuccess();
        const engine::Ticks entry = rig->eng.now();
        play(1050);  // building: the stars fly in, three bursts are made
        const engine::Ticks end = entry + engine::msToTicks(2000);
        state.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        while (rig->eng.now() + engine::kFrameTicks <= end) {
            const long m0 = mallocs.load(), n0 = news.load();
            if (trace) std::fprintf(stderr, "-- frame at %.0f ms\n", engine::ticksToMs(rig->eng.now() - entry));
            counting = true;
            rig->frame();
            if (rig->eng.stage.changed()) rig->draw();
            counting = false;
            const long m = mallocs.load() - m0;
            allocs += m;
            cxx += news.load() - n0;
            worst = std::max(worst, m);
            ++frames;
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        state.PauseTiming();
        play(300);  // past the button's stop
        state.ResumeTiming();
    }
    state.counters["frames"] = static_cast<double>(frames);
    state.counters["allocs_per_frame"] = static_cast<double>(allocs) / static_cast<double>(frames);
    state.counters["new_per_frame"] = static_cast<double>(cxx) / static_cast<double>(frames);
    state.counters["worst_frame_allocs"] = static_cast<double>(worst);
    state.counters["frame_ms"] = seconds * 1000 / static_cast<double>(frames);
}

}  // namespace

int main(int argc, char** argv) {
    std::string renderer = bench::defaultRenderer();
    bool gameAllocator = true;
    std::vector<char*> args{argv[0]};
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--renderer") && i + 1 < argc) {
            renderer = argv[++i];
        } else if (!std::strcmp(argv[i], "--plain-allocator")) {
            gameAllocator = false;
        } else if (!std::strcmp(argv[i], "--trace")) {
            trace = true;
            void* warm[1];
            backtrace(warm, 1);  // loads the unwinder before anything is counted
        } else {
            args.push_back(argv[i]);
        }
    }
    bench::RigOptions opt;
    opt.renderer = renderer;
    opt.gameAllocator = gameAllocator;
    bench::Rig r(opt);
    if (!r.ok()) {
        std::printf("allocations (%s): renderer not available here (%s)\n", renderer.c_str(), r.error().c_str());
        return 0;
    }
    rig = &r;
    // One whole success screen first: the display list, the timers and
    // SDL's queues reach their working size.
    nextSuccess();
    play(2300);

    const std::string n = "SuccessSteadyFrames/" + renderer;
    benchmark::RegisterBenchmark(n.c_str(), BM_SuccessSteadyFrames)->Iterations(6)->Unit(benchmark::kMillisecond);
    bench::Report report(args);
    report.run();
    std::printf(
        "\nRATIO steady success frames (%s): %.2f heap allocations per frame (%.2f by operator new), "
        "worst frame %.0f (target 0)\n",
        renderer.c_str(), report.counter(n, "allocs_per_frame"), report.counter(n, "new_per_frame"),
        report.counter(n, "worst_frame_allocs"));
    return 0;
}
