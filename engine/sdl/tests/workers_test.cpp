// The workers: a later screen's work on threads that run only on what the
// frames leave, what a frame waits on on the others, and a task taken
// before any worker started it run by the frame that takes it.

#include <gtest/gtest.h>

#if defined(__linux__)
#include <sched.h>
#endif

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "engine/sdl/SdlWorkers.hpp"

namespace {

using engine::SdlWorkers;

// Notes which thread ran it and under which scheduling policy; holds its
// worker until opened when made closed.
struct Probe : SdlWorkers::Task {
    explicit Probe(bool forLater, bool closed = false) : open(!closed) { ahead = forLater; }
    void run() override {
        ranOn = std::this_thread::get_id();
#if defined(__linux__)
        policy = sched_getscheduler(0);
#endif
        std::unique_lock<std::mutex> g(m);
        started = true;
        cv.notify_all();
        cv.wait(g, [this] { return open; });
    }
    void release() {
        std::lock_guard<std::mutex> g(m);
        open = true;
        cv.notify_all();
    }
    void waitStarted() {
        std::unique_lock<std::mutex> g(m);
        cv.wait(g, [this] { return started; });
    }
    std::mutex m;
    std::condition_variable cv;
    bool open, started = false;
    std::thread::id ranOn;
    int policy = -1;
};

void waitDone(SdlWorkers& w, const std::shared_ptr<SdlWorkers::Task>& t) {
    for (int i = 0; i < 2000 && !w.finished(t); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

TEST(Workers, ALaterScreensWorkRunsOnlyOnWhatTheFramesLeaveAndAFramesOwnDoesNot) {
    SdlWorkers w(1, 1);
    auto later = std::make_shared<Probe>(true), now = std::make_shared<Probe>(false);
    w.push(later);
    w.push(now);
    waitDone(w, later);
    waitDone(w, now);
    ASSERT_TRUE(w.finished(later));
    ASSERT_TRUE(w.finished(now));
    EXPECT_NE(later->ranOn, std::this_thread::get_id());
    EXPECT_NE(later->ranOn, now->ranOn);
#if defined(__linux__)
    EXPECT_EQ(later->policy, SCHED_IDLE);
    EXPECT_EQ(now->policy, SCHED_OTHER);
#endif
}

TEST(Workers, ALaterScreensTaskNeededBeforeItsThreadGotToItIsRunByTheFrame) {
    SdlWorkers w(1, 1);
    auto busy = std::make_shared<Probe>(true, true), queued = std::make_shared<Probe>(true);
    w.push(busy);
    busy->waitStarted();  // the thread for later work is held
    w.push(queued);
    w.take(queued);
    EXPECT_TRUE(w.finished(queued));
    EXPECT_EQ(queued->ranOn, std::this_thread::get_id());
    busy->release();
    w.take(busy);
    EXPECT_TRUE(w.finished(busy));
}

TEST(Workers, WithoutThreadsForLaterWorkItGoesToTheOthers) {
    SdlWorkers w(1, 0);
    auto later = std::make_shared<Probe>(true);
    w.push(later);
    waitDone(w, later);
    ASSERT_TRUE(w.finished(later));
    EXPECT_NE(later->ranOn, std::this_thread::get_id());
#if defined(__linux__)
    EXPECT_EQ(later->policy, SCHED_OTHER);
#endif
}

}  // namespace
