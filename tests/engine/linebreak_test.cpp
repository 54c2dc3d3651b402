#include <gtest/gtest.h>

#include "engine/display/LineBreak.hpp"

using engine::breakLines;

namespace {
// Every character one unit wide.
double chars(const std::string& s) { return static_cast<double>(s.size()); }
}  // namespace

TEST(LineBreak, GreedyWrapKeepsInnerSpacesAndHonoursNewlines) {
    struct Case {
        std::string text;
        std::optional<double> wrap;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"one two three", 7, {"one two", "three"}},
        {"one two three", 13, {"one two three"}},
        {"one two three", std::nullopt, {"one two three"}},
        {"Zero!  Start Again?", 13, {"Zero!  Start", "Again?"}},  // two spaces kept inside a line
        {"Zero!  Start", 5, {"Zero!", "Start"}},                  // a line starts at the word, not its spaces
        {"  lead", 10, {"lead"}},                                 // leading spaces dropped
        {"enormousword a", 4, {"enormousword", "a"}},             // a long word gets its own line
        {"a\nb c", 10, {"a", "b c"}},                             // newlines always break
        {"a\n\nb", std::nullopt, {"a", "", "b"}},
        {"", 10, {""}},
    };
    for (const auto& c : cases) EXPECT_EQ(breakLines(c.text, c.wrap, chars), c.lines) << '"' << c.text << '"';
}
