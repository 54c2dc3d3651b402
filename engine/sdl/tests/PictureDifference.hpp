#pragma once
// How two pictures of one output (ARGB pixels, row by row) differ, for a
// test's message: empty when they are the same.

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

inline std::string pictureDifference(const std::vector<std::uint32_t>& got, const std::vector<std::uint32_t>& want,
                                     std::size_t width) {
    if (got.size() != want.size()) return "pictures of other sizes";
    std::size_t differ = 0, first = 0;
    for (std::size_t i = got.size(); i-- > 0;) {
        if (got[i] != want[i]) {
            ++differ;
            first = i;
        }
    }
    if (differ == 0) return {};
    std::ostringstream out;
    out << differ << " pixels differ, the first at " << first % width << ", " << first / width << ": " << std::hex
        << got[first] << " against " << want[first];
    return out.str();
}
