#pragma once
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/motion/Clock.hpp"

namespace engine {

// What the game asked of the platform, in order, for the automation dump.
// Console lines are always printed; events are kept only when recording
// (scripted runs), so a long interactive session does not grow a log.
class EventLog {
public:
    explicit EventLog(const Ticks* clock) : clock_(clock) {}

    void setRecording(bool on) { recording_ = on; }
    bool recording() const { return recording_; }
    void setConsoleSink(std::function<void(const std::string&)> sink) { sink_ = std::move(sink); }

    void add(const std::string& type, nlohmann::json fields = nlohmann::json::object());
    void console(const std::string& text);

    const std::vector<nlohmann::json>& events() const { return events_; }
    double nowMs() const { return ticksToMs(*clock_); }

private:
    const Ticks* clock_;
    bool recording_ = false;
    std::function<void(const std::string&)> sink_;
    std::vector<nlohmann::json> events_;
};

}  // namespace engine
