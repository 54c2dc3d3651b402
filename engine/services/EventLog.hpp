#pragma once
#include <cstddef>
#include <deque>
#include <functional>
#include <string>

// Only declared here: the full JSON header is heavy and most users of the
// log never build an event.
#include <nlohmann/json_fwd.hpp>

#include "engine/motion/Clock.hpp"

namespace engine {

// What the game asked of the platform, in order, for the automation dump.
// Console lines are always printed; events are kept only when recording
// (scripted runs), so a long interactive session does not grow a log.
// A recording keeps the latest kKeep events, each as its compact JSON
// text, so a very long scripted run stays small; dropped() counts the
// older ones let go.
class EventLog {
public:
    static constexpr std::size_t kKeep = 100000;

    explicit EventLog(const Ticks* clock) : clock_(clock) {}

    void setRecording(bool on) { recording_ = on; }
    [[nodiscard]] bool recording() const { return recording_; }
    void setConsoleSink(std::function<void(const std::string&)> sink) { sink_ = std::move(sink); }
    // How many events to keep (kKeep unless a test asks for fewer).
    void setKeep(std::size_t n);

    void add(const std::string& type);
    void add(const std::string& type, const nlohmann::json& fields);
    void console(const std::string& text);

    // The kept events, oldest first, as a JSON array.
    [[nodiscard]] nlohmann::json events() const;
    [[nodiscard]] std::size_t size() const { return events_.size(); }
    [[nodiscard]] std::size_t dropped() const { return dropped_; }
    [[nodiscard]] double nowMs() const { return ticksToMs(*clock_); }

private:
    const Ticks* clock_;
    bool recording_ = false;
    std::function<void(const std::string&)> sink_;
    std::deque<std::string> events_;
    std::size_t keep_ = kKeep;
    std::size_t dropped_ = 0;
};

}  // namespace engine
