// Any bytes as the file of a box, and anything at the box's name: a
// regular file, a symbolic link, a pipe, a folder, a device, a file that
// cannot be read or no file at all. The reader gives a count in 0..10 or
// "not stored", nothing else. A file it gives nothing for is set aside as
// NAME.json.bad; a file it reads, or one it cannot read, is left where it
// is, and one it cannot read is never saved over.
//
// The first byte picks what lies at the name when it is 0 to 7, and the
// rest is the file's text; any other first byte is a regular file whose
// text is the whole input (so every plain JSON seed is a box file).

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/services/BoxStore.hpp"

namespace {

#define REQUIRE(cond)                                                                \
    do {                                                                             \
        if (!(cond)) {                                                               \
            std::fprintf(stderr, "broken: %s (%s:%d)\n", #cond, __FILE__, __LINE__); \
            std::abort();                                                            \
        }                                                                            \
    } while (0)

enum Kind : std::uint8_t { Regular, Symlink, Pipe, Folder, Device, NoPermission, IoError, Missing, Kinds };

// A data folder holding the one box, in memory, keeping the real read's
// contract: bounded, never following a link, never opening a pipe.
class OneBox final : public engine::FileSystem {
public:
    OneBox(std::string path, Kind kind, std::string text)
        : path_(std::move(path)), kind_(kind), text_(std::move(text)) {}
    std::vector<std::pair<std::string, std::string>> renames;
    std::vector<std::string> removes;
    int opens = 0, reads = 0;

    engine::FileRead read(const std::string& p, std::size_t maxBytes) override {
        ++reads;
        engine::FileRead r;
        if (p != path_ || !present_ || kind_ == Missing) {
            r.status = engine::FileRead::Status::Missing;
            r.err = ENOENT;
        } else if (kind_ == Regular) {
            if (text_.size() > maxBytes) {
                r.status = engine::FileRead::Status::TooLarge;
            } else {
                r.status = engine::FileRead::Status::Ok;
                r.text = text_;
            }
        } else if (kind_ == NoPermission || kind_ == IoError) {
            r.err = kind_ == NoPermission ? EACCES : EIO;
        } else {
            r.status = engine::FileRead::Status::NotAFile;
            r.what = "something else";
        }
        return r;
    }
    int openForWrite(const std::string&, int* fd) override {
        ++opens;
        *fd = -1;
        return EROFS;
    }
    long write(int, const char*, std::size_t) override { return -EBADF; }
    int fsync(int) override { return EBADF; }
    int close(int) override { return EBADF; }
    int rename(const std::string& from, const std::string& to) override { return renameNoReplace(from, to); }
    int renameNoReplace(const std::string& from, const std::string& to) override {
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
    bool exists(const std::string& p) override { return p == path_ && present_ && kind_ != Missing; }
    int lockDir(const std::string&, int, int* handle) override {
        *handle = 1;
        return 0;
    }
    void unlockDir(int) override {}

private:
    std::string path_;
    Kind kind_;
    std::string text_;
    bool present_ = true;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Kind kind = Regular;
    std::size_t skip = 0;
    if (size > 0 && data[0] < Kinds) {
        kind = static_cast<Kind>(data[0]);
        skip = 1;
    }
    const std::string text(reinterpret_cast<const char*>(data) + skip, size - skip);
    const engine::BoxRules rules{0, 10};

    // The parser alone, on any length and depth.
    const auto parsed = engine::BoxStore::parse(text, "hints", rules);
    if (parsed) {
        REQUIRE(text.size() <= engine::BoxStore::kMaxFileBytes);
        REQUIRE(parsed->size() == 1);
        REQUIRE(parsed->begin()->first == "hints");
        REQUIRE(parsed->begin()->second >= 0 && parsed->begin()->second <= 10);
        // A box of another name never takes this one's file.
        REQUIRE(!engine::BoxStore::parse(text, "skips", rules));
        // What any JSON reader makes of the text agrees.
        const auto j = nlohmann::json::parse(text, nullptr, false);
        REQUIRE(j.is_object() && j.size() == 1 && j.contains("hints"));
        REQUIRE(j["hints"].is_number_integer() && j["hints"].get<long long>() == parsed->begin()->second);
    }

    // The whole reader, as at start-up, then a save as the game's seeding does.
    OneBox files("/data/hints.json", kind, text);
    engine::Ticks now = 0;
    engine::EventLog log(&now);
    log.setConsoleSink([](const std::string&) {});
    engine::BoxStore store(files, "/data", log, rules);
    engine::Box& box = store.open("hints");
    const auto got = box.retrieve("hints");
    REQUIRE(!got || (*got >= 0 && *got <= 10));
    REQUIRE(files.reads == 1);
    REQUIRE(files.removes.empty());
    const bool readable = kind == Regular && parsed;
    REQUIRE(got.has_value() == readable);
    if (got) REQUIRE(*got == parsed->begin()->second);
    const bool notAFile = kind == Symlink || kind == Pipe || kind == Folder || kind == Device;
    const bool setAside = kind == Regular ? !parsed : notAFile;
    if (setAside) {
        REQUIRE(files.renames.size() == 1);
        REQUIRE(files.renames[0].first == "/data/hints.json");
        REQUIRE(files.renames[0].second == "/data/hints.json.bad");
    } else {
        REQUIRE(files.renames.empty());
    }
    const bool held = kind == NoPermission || kind == IoError;
    REQUIRE(box.writable() == !held);
    if (kind != Regular) {
        // A box that could not be read is never saved over; any other is.
        box.store("hints", 10);
        REQUIRE(!box.save());  // this folder takes no writes
        REQUIRE(files.opens == (held ? 0 : 1));
    }
    return 0;
}
