#pragma once
// Threads that do a frame's slow work ahead of it, or beside it: decoding
// images, rendering texts. A task is asked for, then taken by the frame
// that needs it: done already, run there and then if no worker has started
// it, or waited for. With no workers every task runs when it is taken.
// What a task makes does not depend on who ran it.

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace engine {

class SdlWorkers {
public:
    struct Task {
        virtual ~Task() = default;
        virtual void run() = 0;
        enum class State { Queued, Running, Done } state = State::Queued;
    };

    explicit SdlWorkers(int threads);
    ~SdlWorkers();  // waits for the tasks under way; the queued ones are dropped
    SdlWorkers(const SdlWorkers&) = delete;
    SdlWorkers& operator=(const SdlWorkers&) = delete;

    void push(std::shared_ptr<Task> t);
    // The task done, by this thread if no worker has started it.
    void take(const std::shared_ptr<Task>& t);
    [[nodiscard]] bool finished(const std::shared_ptr<Task>& t);
    [[nodiscard]] bool threads() const { return !threads_.empty(); }

private:
    void loop();

    std::mutex m_;
    std::condition_variable work_, done_;
    std::deque<std::shared_ptr<Task>> queue_;
    bool stop_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace engine
