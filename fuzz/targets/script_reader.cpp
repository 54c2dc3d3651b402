// Any bytes as an automation script. The reader never crashes; it either
// gives commands that are all in range, each from a line of the text in
// order, or one error that starts with "line N: " for a line N of the text,
// short and printable whatever the line held. Checking alone agrees.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/automation/Script.hpp"

#define REQUIRE(cond)                                                                \
    do {                                                                             \
        if (!(cond)) {                                                               \
            std::fprintf(stderr, "broken: %s (%s:%d)\n", #cond, __FILE__, __LINE__); \
            std::abort();                                                            \
        }                                                                            \
    } while (0)

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    long lines = 1;
    for (char c : text) lines += c == '\n';

    auto result = engine::parseScript(text);
    const auto checked = engine::checkScript(text);
    REQUIRE(checked.has_value() == std::holds_alternative<engine::ScriptError>(result));
    if (auto* err = std::get_if<engine::ScriptError>(&result)) {
        const std::string& m = err->message;
        REQUIRE(m == checked->message);
        REQUIRE(m.size() < 200);
        for (char ch : m) REQUIRE(ch >= 0x20 && ch < 0x7F);
        REQUIRE(m.rfind("line ", 0) == 0);
        std::size_t i = 5;
        long n = 0;
        REQUIRE(i < m.size() && m[i] >= '1' && m[i] <= '9');
        while (i < m.size() && m[i] >= '0' && m[i] <= '9' && n <= lines) n = n * 10 + (m[i++] - '0');
        REQUIRE(n >= 1 && n <= lines);
        REQUIRE(m.compare(i, 2, ": ") == 0 && m.size() > i + 2);
        return 0;
    }
    int last = 0;
    for (const auto& c : std::get<std::vector<engine::Command>>(result)) {
        REQUIRE(c.line > last && c.line <= lines);
        last = c.line;
        switch (c.kind) {
            case engine::Command::Wait: REQUIRE(std::isfinite(c.ms) && c.ms >= 0 && c.ms <= 1e9); break;
            case engine::Command::Touch:
            case engine::Command::Tap: REQUIRE(std::isfinite(c.x) && std::isfinite(c.y)); break;
            case engine::Command::Dump: REQUIRE(!c.file.empty()); break;
            case engine::Command::Shot: REQUIRE(!c.file.empty() && c.file != "-"); break;
            case engine::Command::Quit: break;
        }
    }
    return 0;
}
