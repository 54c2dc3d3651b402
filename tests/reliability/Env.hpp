#pragma once
// Sizes of the reliability runs. The normal run is short; KAVESSA_LONG=1
// makes every run long, and each run's own variable sets its size outright.

#include <cstdlib>
#include <string>

namespace reliability {

inline bool longRun() {
    const char* v = std::getenv("KAVESSA_LONG");
    return v && std::string(v) != "0" && *v;
}

inline long runSize(const char* variable, long normal, long longer) {
    if (const char* v = std::getenv(variable)) {
        char* end = nullptr;
        long n = std::strtol(v, &end, 10);
        if (end != v && *end == '\0' && n > 0) return n;
    }
    return longRun() ? longer : normal;
}

}  // namespace reliability
