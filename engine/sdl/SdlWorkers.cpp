#include "engine/sdl/SdlWorkers.hpp"

#include <SDL.h>

#if defined(__linux__)
#include <pthread.h>
#include <sched.h>
#endif

#include <algorithm>
#include <system_error>

namespace engine {

namespace {

// The calling thread runs only when nothing else wants its core. It cannot
// be undone without privileges, hence threads of their own.
void runOnlyWhenIdle() {
#if defined(__linux__) && defined(SCHED_IDLE)
    sched_param p{};
    pthread_setschedparam(pthread_self(), SCHED_IDLE, &p);
#endif
}

}  // namespace

SdlWorkers::SdlWorkers(int threads, int aheadThreads) {
    auto start = [this](bool ahead) {
        try {
            threads_.emplace_back([this, ahead] {
                if (ahead) runOnlyWhenIdle();
                loop(ahead);
                // SDL keeps each thread's error text; a thread it did not start must free it itself.
                SDL_TLSCleanup();
            });
            return true;
        } catch (const std::system_error&) {
            return false;  // fewer workers; with none, frames do their own work
        }
    };
    for (int i = 0; i < threads && start(false); ++i) {
    }
    // Without a thread for the rest, a later screen's work waits for a frame to need it.
    if (threads_.empty()) return;
    for (int i = 0; i < aheadThreads && start(true); ++i) ++aheadThreads_;
}

SdlWorkers::~SdlWorkers() {
    {
        std::lock_guard<std::mutex> g(m_);
        stop_ = true;
    }
    work_.notify_all();
    aheadWork_.notify_all();
    for (auto& t : threads_) t.join();
}

void SdlWorkers::loop(bool ahead) {
    auto& queue = ahead ? aheadQueue_ : queue_;
    auto& work = ahead ? aheadWork_ : work_;
    std::unique_lock<std::mutex> g(m_);
    for (;;) {
        work.wait(g, [&] { return stop_ || !queue.empty(); });
        if (stop_) return;
        std::shared_ptr<Task> t = std::move(queue.front());
        queue.pop_front();
        t->state = Task::State::Running;
        g.unlock();
        t->run();
        g.lock();
        t->state = Task::State::Done;
        done_.notify_all();
    }
}

void SdlWorkers::push(std::shared_ptr<Task> t) {
    if (threads_.empty()) return;  // left queued: run by the frame that takes it
    const bool ahead = t->ahead && aheadThreads_ > 0;
    {
        std::lock_guard<std::mutex> g(m_);
        (ahead ? aheadQueue_ : queue_).push_back(std::move(t));
    }
    (ahead ? aheadWork_ : work_).notify_one();
}

void SdlWorkers::take(const std::shared_ptr<Task>& t) {
    std::unique_lock<std::mutex> g(m_);
    if (t->state == Task::State::Queued) {
        for (auto* q : {&queue_, &aheadQueue_}) q->erase(std::remove(q->begin(), q->end(), t), q->end());
        t->state = Task::State::Running;
        g.unlock();
        t->run();
        g.lock();
        t->state = Task::State::Done;
        return;
    }
    done_.wait(g, [&] { return t->state == Task::State::Done; });
}

bool SdlWorkers::finished(const std::shared_ptr<Task>& t) {
    std::lock_guard<std::mutex> g(m_);
    return t->state == Task::State::Done;
}

}  // namespace engine
