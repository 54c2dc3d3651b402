#pragma once
#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "engine/services/EventLog.hpp"
#include "engine/services/FileSystem.hpp"

namespace engine {

// What a readable box file looks like: a JSON object whose keys are all
// named like the box and whose values are whole numbers in [min, max].
struct BoxRules {
    long long min = 0, max = 10;
};

class BoxStore;

// A named key/value box that survives restarts. Store changes memory only;
// save writes the box crash-safely and says whether it reached the disk.
class Box {
public:
    [[nodiscard]] const std::string& name() const { return name_; }
    [[nodiscard]] std::optional<long long> retrieve(const std::string& key) const;
    void store(const std::string& key, long long value);
    bool save();
    // False when the box's file was there but could not be read: this run
    // then never saves over a count it did not see.
    [[nodiscard]] bool writable() const { return !held_; }

private:
    friend class BoxStore;
    Box(BoxStore& store, std::string name) : store_(store), name_(std::move(name)) {}
    BoxStore& store_;
    std::string name_;
    std::map<std::string, long long> values_;
    bool held_ = false;
};

// One file per box in the data folder: NAME.json, written as NAME.json.tmp,
// fsynced, renamed over, then the folder fsynced. Until that last fsync
// the previous file is kept as NAME.json.prev and put back if it fails, so
// a save that reports failure leaves the last saved value in place.
//
// Reading: a box file is tiny, so at most kMaxFileBytes are read. A file
// that is not a box (too large, not JSON, not the one key with a whole
// number in range, or a symbolic link, pipe, folder or device, which is
// never followed or opened) is moved aside to NAME.json.bad (then .bad.2
// and on, at most kMaxSetAside of them) and the box starts empty. Only "no
// such file" means never stored: a file that is there but cannot be read
// (permissions, I/O error) is left as it is, and the box is held for the
// run: not saved, so the count in it is not lost. The next start reads it
// again.
//
// Copies of the game sharing the data folder: reading a box, tidying what
// an interrupted save of it left, and saving it all happen under an
// advisory lock on the folder, held for the milliseconds they take. So
// both copies save (the later save wins, whole), a start-up never takes
// another copy's save in progress for a leftover, and a read never falls
// in the moment a box is absent between two renames. A save that cannot
// get the lock within kLockWaitMs (another copy stopped mid-save) fails
// and says so; where the folder cannot be locked at all, the store goes on
// without the lock and says so once.
class BoxStore {
public:
    static constexpr std::size_t kMaxFileBytes = 4096;
    static constexpr int kMaxSetAside = 8;
    static constexpr int kLockWaitMs = 2000;

    BoxStore(FileSystem& fs, std::string dir, EventLog& log, BoxRules rules = {});
    Box& open(const std::string& name);  // kept for the whole run
    [[nodiscard]] const std::string& dir() const { return dir_; }
    // How long a save waits for another copy's lock (kLockWaitMs).
    void setLockWait(int ms) { lockWaitMs_ = ms; }

    // Parses a box file; nullopt when it breaks the rules. Stops at the
    // first thing no box holds, so a deep or long text costs nothing.
    // Exposed for the fuzzer and tests.
    static std::optional<std::map<std::string, long long>> parse(const std::string& text, const std::string& box,
                                                                 const BoxRules& rules);

private:
    friend class Box;
    class FolderLock;
    struct Failure {
        const char* step = nullptr;  // none: it worked
        int err = 0;
    };
    bool write(const Box& box);
    Failure writeWhole(const std::string& tmp, const std::string& data);
    Failure replace(const std::string& file, const std::string& tmp);
    [[nodiscard]] std::string path(const std::string& name) const { return dir_ + "/" + name + ".json"; }
    // False when the previous file of a cut-short save cannot be put back.
    bool finishUnfinishedSave(const std::string& name);
    void setAside(const std::string& name, const std::string& why);

    FileSystem& fs_;
    std::string dir_;
    EventLog& log_;
    BoxRules rules_;
    std::map<std::string, std::unique_ptr<Box>> boxes_;
    bool toldNoLock_ = false;
    int lockWaitMs_ = kLockWaitMs;
};

}  // namespace engine
