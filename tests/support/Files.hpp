#pragma once
// What lies at a path and what a PNG says of its size, as the tests that
// check files left behind read them.

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>

namespace testing_support {

// The kind of thing at p itself (a link is not followed): "nothing",
// "file", "link", "pipe", "folder", "device" or "other".
inline std::string kindAt(const std::filesystem::path& p) {
    namespace fs = std::filesystem;
    std::error_code ec;
    switch (fs::symlink_status(p, ec).type()) {
        case fs::file_type::not_found: return "nothing";
        case fs::file_type::regular: return "file";
        case fs::file_type::symlink: return "link";
        case fs::file_type::fifo: return "pipe";
        case fs::file_type::directory: return "folder";
        case fs::file_type::character: return "device";
        default: return "other";
    }
}

// The big-endian 32-bit word at byte at of s.
inline std::uint32_t be32(const std::string& s, std::size_t at) {
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(s[at + i]);
    return v;
}

// Width and height from a PNG's header; 0 x 0 when s is no PNG.
inline std::pair<int, int> pngSize(const std::string& s) {
    if (s.size() < 24 || s.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 || s.compare(12, 4, "IHDR") != 0) return {0, 0};
    return {static_cast<int>(be32(s, 16)), static_cast<int>(be32(s, 20))};
}

}  // namespace testing_support
