#pragma once
// Line breaking for wrapped text, apart from any font library so that it
// can be tested with a made-up measure.

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace engine {

// Words split at single spaces; a run of spaces stays with the word after
// it, so "Zero!  Start" keeps its two spaces when both words share a line.
[[nodiscard]] std::vector<std::string> splitWords(const std::string& s);

// Greedy word wrap: a line takes words while width(line) fits in wrap.
// Explicit newlines always break; without a wrap only they do. A word
// wider than the wrap gets a line of its own.
[[nodiscard]] std::vector<std::string> breakLines(const std::string& text, std::optional<double> wrap,
                                                  const std::function<double(const std::string&)>& width);

}  // namespace engine
