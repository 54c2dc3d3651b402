#include "engine/automation/Script.hpp"

#include <cmath>
#include <cstdlib>

namespace engine {

namespace {

// The first few words of a line and how many there are in all: no line
// needs more than four, and a hostile one may hold millions.
struct Words {
    static constexpr std::size_t kKept = 5;
    std::string_view first[kKept];
    std::size_t count = 0;
    [[nodiscard]] bool empty() const { return count == 0; }
    [[nodiscard]] std::size_t size() const { return count; }
    std::string_view operator[](std::size_t i) const { return first[i]; }
};

Words words(std::string_view s) {
    Words out;
    std::size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
        std::size_t j = i;
        while (j < s.size() && s[j] != ' ' && s[j] != '\t') ++j;
        // Blanks at the end of a line leave j equal to i, so "wait 500 " counts two words, not
        // three.
        if (j > i) {
            if (out.count < Words::kKept) out.first[out.count] = s.substr(i, j - i);
            ++out.count;
        }
        i = j;
    }
    return out;
}

bool digit(char c) { return c >= '0' && c <= '9'; }

// A plain decimal number: an optional minus, digits with an optional
// point, an optional exponent; no "+", hexadecimal or "inf". Checked here
// and converted by strtod, because some standard libraries (the browser
// build's) have no floating-point from_chars, and both builds must read a
// script alike. The game never sets a C locale, so strtod reads the point
// as the classic locale does; a number below the smallest double reads as
// what strtod makes of it (0 or a subnormal), one beyond the largest is
// refused.
bool number(std::string_view w, double& out) {
    std::size_t i = 0, digits = 0;
    if (i < w.size() && w[i] == '-') ++i;
    for (; i < w.size() && digit(w[i]); ++i) ++digits;
    if (i < w.size() && w[i] == '.') {
        for (++i; i < w.size() && digit(w[i]); ++i) ++digits;
    }
    if (digits == 0) return false;
    if (i < w.size() && (w[i] == 'e' || w[i] == 'E')) {
        ++i;
        if (i < w.size() && (w[i] == '+' || w[i] == '-')) ++i;
        std::size_t exp = 0;
        for (; i < w.size() && digit(w[i]); ++i) ++exp;
        if (exp == 0) return false;
    }
    if (i != w.size()) return false;
    const std::string text(w);
    char* end = nullptr;
    out = std::strtod(text.c_str(), &end);
    return end == text.c_str() + text.size() && std::isfinite(out);
}

}  // namespace

// Quotes a piece of input for a one-line message: control characters, quotes, backslashes and
// bytes beyond ASCII become "?", so an accented letter in UTF-8 shows as two or more. Of 41 bytes,
// 40 are shown and the total is added.
std::string quoteExcerpt(std::string_view w) {
    constexpr std::size_t kShown = 40;
    std::string out = "\"";
    for (std::size_t i = 0; i < w.size() && i < kShown; ++i) {
        const auto c = static_cast<unsigned char>(w[i]);
        out += c < 0x20 || c >= 0x7F || c == '"' || c == '\\' ? '?' : static_cast<char>(c);
    }
    out += '"';
    if (w.size() > kShown) out += " (" + std::to_string(w.size()) + " characters in all)";
    return out;
}

// Skips blank and comment lines until it has one command. An error is final: every later call
// returns false. out is set only when the whole line has passed.
bool ScriptReader::next(Command& out) {
    while (!done_ && !error_) {
        std::size_t end = text_.find('\n', pos_);
        if (end == std::string_view::npos) end = text_.size();
        std::string_view line = text_.substr(pos_, end - pos_);
        pos_ = end + 1;
        ++line_;
        // Without a newline left, pos_ is now one past the end, where another substr would throw;
        // done_ stops the loop before that. This last line is still parsed.
        if (end == text_.size()) done_ = true;
        // Lines ending in CR LF would otherwise keep the CR in their last word.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        auto w = words(line);
        // "#" counts only at the start of a line: "wait 500 # x" fails with three arguments where
        // one is due.
        if (w.empty() || w[0].front() == '#') continue;
        auto fail = [&](const std::string& why) {
            error_ = ScriptError{"line " + std::to_string(line_) + ": " + why};
            return false;
        };
        // Returns an empty string when the count is right. Each command that reads a fixed number
        // of words calls it first, so the indexes used after it are in range.
        auto args = [&](std::size_t n) -> std::string {
            if (w.size() - 1 == n) return {};
            return std::string(w[0]) + " takes " + std::to_string(n) + (n == 1 ? " argument" : " arguments") +
                   ", got " + std::to_string(w.size() - 1);
        };
        Command c;
        // Kept so that a failure while the script runs can still name its line.
        c.line = line_;
        const std::string_view cmd = w[0];
        if (cmd == "wait") {
            if (auto e = args(1); !e.empty()) return fail(e);
            if (!number(w[1], c.ms) || c.ms < 0 || c.ms > 1e9)
                return fail("wait needs a time in milliseconds from 0 to 1000000000, got " + quoteExcerpt(w[1]));
            c.kind = Command::Wait;
        } else if (cmd == "touch" || cmd == "tap") {
            const bool touch = cmd == "touch";
            if (auto e = args(touch ? 3 : 2); !e.empty()) return fail(e);
            // k is the index of x: 1 for "tap 10 20", 2 for "touch began 10 20", where the phase
            // comes first.
            std::size_t k = 1;
            if (touch) {
                const std::string_view ph = w[1];
                if (ph == "began")
                    c.phase = Phase::Began;
                else if (ph == "moved")
                    c.phase = Phase::Moved;
                else if (ph == "ended")
                    c.phase = Phase::Ended;
                else if (ph == "cancelled")
                    c.phase = Phase::Cancelled;
                else
                    return fail("unknown touch phase " + quoteExcerpt(ph) + " (began, moved, ended, cancelled)");
                k = 2;
            }
            if (!number(w[k], c.x)) return fail("x is not a number: " + quoteExcerpt(w[k]));
            if (!number(w[k + 1], c.y)) return fail("y is not a number: " + quoteExcerpt(w[k + 1]));
            c.kind = touch ? Command::Touch : Command::Tap;
        } else if (cmd == "dump" || cmd == "shot") {
            if (w.size() < 2) return fail(std::string(cmd) + " needs a file name");
            // The file is the rest of the line, so names with spaces work.
            std::string_view rest = line.substr(static_cast<std::size_t>(w[1].data() - line.data()));
            while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\t')) rest.remove_suffix(1);
            // The words are views into line, so the distance between the two pointers is where the
            // name starts: 5 in "dump my file.json".
            c.file = std::string(rest);
            // For a dump "-" means standard output; a shot's name goes to a hook as a path.
            if (cmd == "shot" && c.file == "-") return fail("shot needs a file name, not \"-\"");
            c.kind = cmd == "dump" ? Command::Dump : Command::Shot;
        } else if (cmd == "quit") {
            if (auto e = args(0); !e.empty()) return fail(e);
            c.kind = Command::Quit;
        } else {
            return fail("unknown command " + quoteExcerpt(cmd));
        }
        out = std::move(c);
        return true;
    }
    return false;
}

std::variant<std::vector<Command>, ScriptError> parseScript(std::string_view text) {
    std::vector<Command> out;
    ScriptReader r(text);
    // c may be reused after the move, since next() assigns it a whole new Command.
    for (Command c; r.next(c);) out.push_back(std::move(c));
    // One bad line discards the commands read before it.
    if (r.error()) return *r.error();
    return out;
}

std::optional<ScriptError> checkScript(std::string_view text) {
    ScriptReader r(text);
    // The body is empty because reading is the check; only one command is held at a time, however
    // long the script.
    for (Command c; r.next(c);) {
    }
    return r.error();
}

}  // namespace engine
