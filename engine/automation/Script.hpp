#pragma once
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/display/Node.hpp"

namespace engine {

struct Command {
    enum Kind { Wait, Touch, Tap, Dump, Shot, Quit } kind = Quit;
    int line = 0;
    double ms = 0;
    Phase phase = Phase::Began;
    double x = 0, y = 0;
    std::string file;  // "-" is standard output for dump
};

struct ScriptError {
    std::string message;  // e.g. line 7: unknown command "tapp"
};

// Reads the whole script; any bad line makes it an error naming that line.
std::variant<std::vector<Command>, ScriptError> parseScript(std::string_view text);

}  // namespace engine
