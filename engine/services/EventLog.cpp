#include "engine/services/EventLog.hpp"

#include <cmath>
#include <cstdio>

namespace engine {

void EventLog::add(const std::string& type, nlohmann::json fields) {
    if (!recording_) return;
    nlohmann::json e = nlohmann::json::object();
    e["t"] = std::llround(nowMs());
    e["type"] = type;
    for (auto& [k, v] : fields.items()) e[k] = v;
    events_.push_back(std::move(e));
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
