#pragma once
#include <optional>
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

// Reads a script one command at a time from a text the caller keeps, so a
// run of a million lines holds the text and one command, not a million.
class ScriptReader {
public:
    explicit ScriptReader(std::string_view text) : text_(text) {}
    // The next command into c; false at the end of the text or at a bad
    // line, which error() then names.
    bool next(Command& c);
    [[nodiscard]] const std::optional<ScriptError>& error() const { return error_; }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
    int line_ = 0;
    bool done_ = false;
    std::optional<ScriptError> error_;
};

// Reads the whole script; any bad line makes it an error naming that line.
std::variant<std::vector<Command>, ScriptError> parseScript(std::string_view text);
// The same check, keeping nothing.
std::optional<ScriptError> checkScript(std::string_view text);

// A bad word as an error message shows it: quoted, at most a few dozen
// characters, anything but printable ASCII shown as '?'.
std::string quoteExcerpt(std::string_view word);

}  // namespace engine
