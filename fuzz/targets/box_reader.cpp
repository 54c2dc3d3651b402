// Any bytes as the file of a box. The reader gives a count in 0..10 or
// "not stored", nothing else; a file it gives nothing for is set aside as
// NAME.json.bad, and a file it reads is left where it is.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/services/BoxStore.hpp"

namespace {

#define REQUIRE(cond)                                                 \
    do {                                                              \
        if (!(cond)) {                                                \
            std::fprintf(stderr, "broken: %s (%s:%d)\n", #cond, __FILE__, __LINE__); \
            std::abort();                                             \
        }                                                             \
    } while (0)

// A data folder holding the one box file, in memory.
class OneFile final : public engine::FileSystem {
public:
    OneFile(std::string path, std::string text) : path_(std::move(path)), text_(std::move(text)) {}
    std::vector<std::pair<std::string, std::string>> renames;
    std::vector<std::string> removes;

    std::optional<std::string> read(const std::string& p) override {
        if (p == path_ && present_) return text_;
        return std::nullopt;
    }
    int openForWrite(const std::string&, int* fd) override {
        *fd = -1;
        return EROFS;
    }
    long write(int, const char*, std::size_t) override { return -EBADF; }
    int fsync(int) override { return EBADF; }
    int close(int) override { return EBADF; }
    int rename(const std::string& from, const std::string& to) override {
        renames.emplace_back(from, to);
        if (from == path_) present_ = false;
        return 0;
    }
    int link(const std::string&, const std::string&) override { return EROFS; }
    int fsyncDir(const std::string&) override { return 0; }
    int remove(const std::string& p) override {
        removes.push_back(p);
        return 0;
    }
    int makeDirs(const std::string&) override { return 0; }
    bool exists(const std::string& p) override { return p == path_ && present_; }
    std::vector<std::string> list(const std::string&) override { return {}; }

private:
    std::string path_, text_;
    bool present_ = true;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const engine::BoxRules rules{0, 10};

    // The parser alone.
    const auto parsed = engine::BoxStore::parse(text, "hints", rules);
    if (parsed) {
        REQUIRE(parsed->size() == 1);
        REQUIRE(parsed->begin()->first == "hints");
        REQUIRE(parsed->begin()->second >= 0 && parsed->begin()->second <= 10);
        // A box of another name never takes this one's file.
        REQUIRE(!engine::BoxStore::parse(text, "skips", rules));
    }

    // The whole reader, as at start-up.
    OneFile files("/data/hints.json", text);
    engine::Ticks now = 0;
    engine::EventLog log(&now);
    log.setConsoleSink([](const std::string&) {});
    engine::BoxStore store(files, "/data", log, rules);
    const auto got = store.open("hints").retrieve("hints");
    REQUIRE(!got || (*got >= 0 && *got <= 10));
    REQUIRE(got.has_value() == parsed.has_value());
    if (got) {
        REQUIRE(*got == parsed->begin()->second);
        REQUIRE(files.renames.empty());
    } else {
        REQUIRE(files.renames.size() == 1);
        REQUIRE(files.renames[0].first == "/data/hints.json");
        REQUIRE(files.renames[0].second == "/data/hints.json.bad");
    }
    REQUIRE(files.removes.empty());
    return 0;
}
