#include "engine/services/EventLog.hpp"

#include <cmath>
#include <cstdio>

namespace engine {

void EventLog::setKeep(std::size_t n) {
    keep_ = n;
    while (events_.size() > keep_) {
        events_.pop_front();
        ++dropped_;
    }
}

void EventLog::add(const std::string& type, nlohmann::json fields) {
    if (!recording_) return;
    nlohmann::json e = nlohmann::json::object();
    e["t"] = std::llround(nowMs());
    e["type"] = type;
    for (auto& [k, v] : fields.items()) e[k] = v;
    // Text, not a tree: a tenth of the memory, and nothing but the dump reads it.
    events_.push_back(e.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    if (events_.size() > keep_) {
        events_.pop_front();
        ++dropped_;
    }
}

nlohmann::json EventLog::events() const {
    nlohmann::json out = nlohmann::json::array();
    for (const auto& e : events_) out.push_back(nlohmann::json::parse(e));
    return out;
}

void EventLog::console(const std::string& text) {
    if (sink_) {
        sink_(text);
    } else {
        // Standard error, so that a dump to standard output stays clean JSON.
        std::fprintf(stderr, "%s\n", text.c_str());
    }
    add("console", {{"text", text}});
}

}  // namespace engine
