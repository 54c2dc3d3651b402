#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "engine/services/Services.hpp"

namespace engine {

struct Options {
    std::optional<std::pair<int, int>> screen;
    std::optional<Insets> insets;  // of the upright screen, in its pixels
    std::optional<std::string> platform;
    std::optional<std::string> dataDir;
    std::optional<std::string> script;  // "-" is standard input
    bool headless = false;
    std::optional<std::uint64_t> seed;
    bool reduceMotion = false;  // as if the desktop asked for less motion
    bool moreContrast = false;  // as if the desktop asked for more contrast
    bool help = false;
};

struct OptionError {
    std::string message;
};

std::variant<Options, OptionError> parseOptions(const std::vector<std::string>& args);
const char* usage();

}  // namespace engine
