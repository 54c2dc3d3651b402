#include "engine/services/BoxStore.hpp"

#include <cerrno>
#include <cstring>

#include <nlohmann/json.hpp>

namespace engine {

namespace {

// Reads `{"NAME": N}` as a stream of tokens and gives up at the first one
// no box holds, so nothing is built for a nested or padded text.
class BoxReader {
public:
    using json = nlohmann::json;
    BoxReader(const std::string& box, const BoxRules& rules) : box_(box), rules_(rules) {}
    std::map<std::string, long long> values;

    bool start_object(std::size_t) {
        if (opened_) return false;  // nested
        opened_ = true;
        return true;
    }
    bool key(json::string_t& k) { return k == box_; }
    bool number_integer(json::number_integer_t n) { return take(n); }
    bool number_unsigned(json::number_unsigned_t n) {
        return n <= static_cast<json::number_unsigned_t>(rules_.max) && take(static_cast<long long>(n));
    }
    bool end_object() {
        closed_ = true;
        return true;
    }
    // Nothing else is in a box: no nesting, no other kind of value.
    bool null() { return false; }
    bool boolean(bool) { return false; }
    bool number_float(json::number_float_t, const json::string_t&) { return false; }
    bool string(json::string_t&) { return false; }
    bool binary(json::binary_t&) { return false; }
    bool start_array(std::size_t) { return false; }
    bool end_array() { return false; }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

private:
    bool take(long long n) {
        // Only as the value of a key of the one object.
        if (!opened_ || closed_ || n < rules_.min || n > rules_.max) return false;
        values[box_] = n;  // a repeated key: the last one counts, as in any JSON reader
        return true;
    }
    const std::string& box_;
    const BoxRules& rules_;
    bool opened_ = false, closed_ = false;
};

std::string failedText(int err) { return err ? std::string(" (failed: ") + std::strerror(err) + ")" : ""; }

}  // namespace

// The folder's lock for one read or save. Only another copy's lock stops
// anything: a folder that cannot be locked at all is used without one.
class BoxStore::FolderLock {
public:
    explicit FolderLock(BoxStore& s) : s_(s) {
        err_ = s_.fs_.lockDir(s_.dir_, s_.lockWaitMs_, &handle_);
        // A folder that is not there has nothing to guard; a file system
        // without locks is said once.
        if (err_ && err_ != EWOULDBLOCK && err_ != ENOENT && err_ != ENOTDIR && !s_.toldNoLock_) {
            s_.toldNoLock_ = true;
            s_.log_.console("boxes: cannot lock " + s_.dir_ + " (" + std::strerror(err_) +
                            "); reading and saving without the lock");
        }
    }
    ~FolderLock() {
        if (err_ == 0) s_.fs_.unlockDir(handle_);
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    [[nodiscard]] bool heldElsewhere() const { return err_ == EWOULDBLOCK; }
    [[nodiscard]] int err() const { return err_; }

private:
    BoxStore& s_;
    int handle_ = -1;
    int err_ = 0;
};

std::optional<long long> Box::retrieve(const std::string& key) const {
    auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    return it->second;
}

void Box::store(const std::string& key, long long value) { values_[key] = value; }

bool Box::save() { return store_.write(*this); }

BoxStore::BoxStore(FileSystem& fs, std::string dir, EventLog& log, BoxRules rules)
    : fs_(fs), dir_(std::move(dir)), log_(log), rules_(rules) {
    if (int err = fs_.makeDirs(dir_)) {
        log_.console("boxes: cannot create " + dir_ + ": " + std::strerror(err));
    }
}

bool BoxStore::finishUnfinishedSave(const std::string& name) {
    // Only this box's own leftovers: anything else in the folder belongs to
    // someone else. Called with the folder's lock held (or on a file system
    // with no locks at all), so no other copy's save is under way.
    const std::string file = path(name), tmp = file + ".tmp", prev = file + ".prev";
    const std::string shortName = name + ".json";
    if (fs_.exists(tmp)) {
        // A save cut short before its rename; the NAME.json beside it is
        // still the last good one.
        log_.console("boxes: removed unfinished save " + shortName + ".tmp" + failedText(fs_.remove(tmp)));
    }
    if (fs_.exists(prev)) {
        // A save cut short after it set the previous file aside. With
        // NAME.json in place that file is whole (old or new); without it,
        // the previous file is the last good one.
        if (fs_.exists(file)) {
            log_.console("boxes: removed unfinished save " + shortName + ".prev" + failedText(fs_.remove(prev)));
        } else {
            const int err = fs_.rename(prev, file);
            log_.console("boxes: put " + shortName + ".prev back as " + shortName + failedText(err));
            // The last saved count is in there: not to be saved over.
            return err == 0;
        }
    }
    return true;
}

void BoxStore::setAside(const std::string& name, const std::string& why) {
    const std::string file = path(name);
    const std::string head = "boxes: " + name + ".json " + why + "; ";
    for (int i = 1; i <= kMaxSetAside; ++i) {
        const std::string suffix = i == 1 ? ".bad" : ".bad." + std::to_string(i);
        const int err = fs_.renameNoReplace(file, file + suffix);
        if (err == EEXIST) continue;  // an earlier bad box, kept apart
        if (err == 0) {
            log_.console(head + "moved aside to " + name + ".json" + suffix);
        } else {
            // It cannot stay in the way of the next save.
            log_.console(head + "cannot move it aside: " + std::strerror(err) + "; removed" +
                         failedText(fs_.remove(file)));
        }
        return;
    }
    log_.console(head + "removed, as " + std::to_string(kMaxSetAside) + " bad copies are kept already" +
                 failedText(fs_.remove(file)));
}

std::optional<std::map<std::string, long long>> BoxStore::parse(const std::string& text, const std::string& box,
                                                                const BoxRules& rules) {
    if (text.size() > kMaxFileBytes) return std::nullopt;
    BoxReader reader(box, rules);
    if (!nlohmann::json::sax_parse(text, &reader) || reader.values.empty()) return std::nullopt;
    return std::move(reader.values);
}

Box& BoxStore::open(const std::string& name) {
    auto& slot = boxes_[name];
    if (slot) return *slot;
    slot.reset(new Box(*this, name));
    FolderLock lock(*this);
    // While another copy holds the lock a leftover may be its save in
    // progress: left for a later start.
    if (!lock.heldElsewhere() && !finishUnfinishedSave(name)) {
        slot->held_ = true;
        log_.console("boxes: " + name + ".json.prev is left as it is and not saved over in this run");
        return *slot;
    }
    FileRead r = fs_.read(path(name), kMaxFileBytes);
    switch (r.status) {
        case FileRead::Status::Missing: break;
        case FileRead::Status::Ok:
            if (auto values = parse(r.text, name, rules_)) {
                slot->values_ = std::move(*values);
            } else {
                // Kept for inspection; the box starts as if never stored.
                setAside(name, "is unreadable");
            }
            break;
        case FileRead::Status::TooLarge:
        case FileRead::Status::NotAFile: setAside(name, describe(r, kMaxFileBytes)); break;
        case FileRead::Status::Failed:
            slot->held_ = true;
            log_.console("boxes: " + name + ".json " + describe(r, kMaxFileBytes) +
                         "; it is left as it is and not saved over in this run");
            break;
    }
    return *slot;
}

BoxStore::Failure BoxStore::writeWhole(const std::string& tmp, const std::string& data) {
    int fd = -1;
    Failure f;
    if (int err = fs_.openForWrite(tmp, &fd)) {
        fs_.remove(tmp);  // in case the open made it before failing
        return {"open", err};
    }
    std::size_t done = 0;
    while (done < data.size()) {
        long n = fs_.write(fd, data.data() + done, data.size() - done);
        if (n <= 0) {
            f = {"write", n < 0 ? static_cast<int>(-n) : EIO};
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    // A failed fsync may have dropped the written pages for good, so the
    // file is never used after one, not even after a retry that passes.
    if (!f.step) {
        if (int err = fs_.fsync(fd)) f = {"fsync", err};
    }
    int cerr = fs_.close(fd);
    if (!f.step && cerr) f = {"close", cerr};
    if (f.step) fs_.remove(tmp);
    return f;
}

BoxStore::Failure BoxStore::replace(const std::string& file, const std::string& tmp) {
    const std::string prev = file + ".prev";
    // The previous file keeps a second name until the folder's fsync says
    // the rename is on the disk, so a rename of unknown fate can be undone.
    enum { None, Linked, Moved } kept = None;
    int err = fs_.link(file, prev);
    if (err == EEXIST) {
        fs_.remove(prev);
        err = fs_.link(file, prev);
    }
    if (err == 0) {
        kept = Linked;
    } else if (err != ENOENT) {
        // Storage without hard links: move it aside instead; start-up puts
        // it back should the game stop before the new file is in.
        err = fs_.rename(file, prev);
        if (err == 0) {
            kept = Moved;
        } else if (err != ENOENT) {
            fs_.remove(tmp);
            return {"keeping the previous file", err};
        }
    }

    if (int e = fs_.rename(tmp, file)) {
        fs_.remove(tmp);
        if (kept == Linked) fs_.remove(prev);
        if (kept == Moved) fs_.rename(prev, file);
        return {"rename", e};
    }
    if (int e = fs_.fsyncDir(dir_)) {
        // The new file may or may not survive a power cut: put the last
        // saved one back, so what is read next is what was last saved.
        int back = kept == None ? fs_.remove(file) : fs_.rename(prev, file);
        fs_.fsyncDir(dir_);
        if (back) {
            log_.console("boxes: cannot put the previous " + file + " back: " + std::strerror(back));
        }
        return {"folder fsync", e};
    }
    if (kept != None) fs_.remove(prev);
    return {};
}

bool BoxStore::write(const Box& box) {
    nlohmann::json j = nlohmann::json::object();
    for (const auto& [k, v] : box.values_) j[k] = v;
    const std::string data = j.dump() + "\n";
    const std::string file = path(box.name_);
    const std::string tmp = file + ".tmp";

    bool ok = false;
    if (box.held_) {
        log_.console("boxes: not saving " + box.name_ + ": its file could not be read at start-up");
    } else {
        FolderLock lock(*this);
        Failure f;
        if (lock.heldElsewhere()) {
            f = {"lock", lock.err()};
        } else {
            f = writeWhole(tmp, data);
            if (!f.step) f = replace(file, tmp);
        }
        ok = f.step == nullptr;
        if (!ok) {
            const bool locked = std::strcmp(f.step, "lock") == 0;
            log_.console("boxes: saving " + box.name_ + " failed at " + f.step + ": " +
                         (locked ? "another copy of the game kept the data folder locked" : std::strerror(f.err)));
        }
    }
    for (const auto& [k, v] : box.values_) {
        log_.add("save", {{"box", box.name_}, {"key", k}, {"value", v}, {"ok", ok}});
    }
    return ok;
}

}  // namespace engine
