#include "engine/sdl/SdlWorkers.hpp"

#include <SDL.h>

#include <algorithm>
#include <system_error>

namespace engine {

SdlWorkers::SdlWorkers(int threads) {
    for (int i = 0; i < threads; ++i) {
        try {
            threads_.emplace_back([this] {
                loop();
                // SDL keeps each thread's error text; a thread it did not start must free it itself.
                SDL_TLSCleanup();
            });
        } catch (const std::system_error&) {
            break;  // fewer workers; with none, frames do their own work
        }
    }
}

SdlWorkers::~SdlWorkers() {
    {
        std::lock_guard<std::mutex> g(m_);
        stop_ = true;
    }
    work_.notify_all();
    for (auto& t : threads_) t.join();
}

void SdlWorkers::loop() {
    std::unique_lock<std::mutex> g(m_);
    for (;;) {
        work_.wait(g, [this] { return stop_ || !queue_.empty(); });
        if (stop_) return;
        std::shared_ptr<Task> t = std::move(queue_.front());
        queue_.pop_front();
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
    {
        std::lock_guard<std::mutex> g(m_);
        queue_.push_back(std::move(t));
    }
    work_.notify_one();
}

void SdlWorkers::take(const std::shared_ptr<Task>& t) {
    std::unique_lock<std::mutex> g(m_);
    if (t->state == Task::State::Queued) {
        queue_.erase(std::remove(queue_.begin(), queue_.end(), t), queue_.end());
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
