#pragma once
// What may lie at a box's name that is not a small regular file, for the
// box store's own test and the binary's alike: each is set aside as it is,
// with its console line, and what a link points to is never touched.

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace testing_support {

struct HostileBox {
    const char* what;
    // Makes it at box; outside is a good box elsewhere that a link may name.
    std::function<void(const std::filesystem::path& box, const std::filesystem::path& outside)> make;
    const char* kind;  // what lies at NAME.json.bad afterwards (kindAt)
    const char* told;  // "boxes: NAME.json TOLD; moved aside to NAME.json.bad"
};

inline const std::vector<HostileBox>& hostileBoxes() {
    namespace fs = std::filesystem;
    using P = const fs::path&;
    static const std::vector<HostileBox> rows = {
        {"a link to a good box outside", [](P b, P o) { fs::create_symlink(o, b); }, "link", "is a symbolic link"},
        {"a link to /dev/zero", [](P b, P) { fs::create_symlink("/dev/zero", b); }, "link", "is a symbolic link"},
        {"a dangling link", [](P b, P o) { fs::create_symlink(o.parent_path() / "nowhere", b); }, "link",
         "is a symbolic link"},
        {"a named pipe with no writer", [](P b, P) { ::mkfifo(b.c_str(), 0644); }, "pipe", "is a named pipe"},
        {"a folder", [](P b, P) { fs::create_directories(b / "inside"); }, "folder", "is a folder"},
        {"10 MB of [", [](P b, P) { std::ofstream(b) << std::string(10 << 20, '['); }, "file",
         "is larger than 4096 bytes"},
        {"100 MB of [",
         [](P b, P) {
             std::ofstream out(b);
             const std::string mb(1 << 20, '[');
             for (int i = 0; i < 100; ++i) out << mb;
         },
         "file", "is larger than 4096 bytes"},
        {"a good box padded past 4 KB",
         [](P b, P) {
             const std::string key = b.stem().string();
             std::ofstream(b) << "{\"" << key << "\": 5" << std::string(5000, ' ') << "}";
         },
         "file", "is larger than 4096 bytes"},
        {"4 KB of [", [](P b, P) { std::ofstream(b) << std::string(4096, '['); }, "file", "is unreadable"},
    };
    return rows;
}

}  // namespace testing_support
