#pragma once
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
    const std::string& name() const { return name_; }
    std::optional<long long> retrieve(const std::string& key) const;
    void store(const std::string& key, long long value);
    bool save();

private:
    friend class BoxStore;
    Box(BoxStore& store, std::string name) : store_(store), name_(std::move(name)) {}
    BoxStore& store_;
    std::string name_;
    std::map<std::string, long long> values_;
};

// One file per box in the data folder: NAME.json, written as NAME.json.tmp,
// fsynced, renamed over, then the folder fsynced. Until that last fsync
// the previous file is kept as NAME.json.prev and put back if it fails, so
// a save that reports failure leaves the last saved value in place. A file
// that cannot be read is moved aside to NAME.json.bad and the box starts
// empty.
class BoxStore {
public:
    BoxStore(FileSystem& fs, std::string dir, EventLog& log, BoxRules rules = {});
    Box& open(const std::string& name);  // kept for the whole run
    const std::string& dir() const { return dir_; }

    // Parses a box file; nullopt when it breaks the rules. Exposed for the
    // fuzzer and tests.
    static std::optional<std::map<std::string, long long>> parse(const std::string& text, const std::string& box,
                                                                 const BoxRules& rules);

private:
    friend class Box;
    struct Failure {
        const char* step = nullptr;  // none: it worked
        int err = 0;
    };
    bool write(const Box& box);
    Failure writeWhole(const std::string& tmp, const std::string& data);
    Failure replace(const std::string& file, const std::string& tmp);
    std::string path(const std::string& name) const { return dir_ + "/" + name + ".json"; }
    void finishUnfinishedSaves();

    FileSystem& fs_;
    std::string dir_;
    EventLog& log_;
    BoxRules rules_;
    std::map<std::string, std::unique_ptr<Box>> boxes_;
};

}  // namespace engine
