#include "engine/services/BoxStore.hpp"

#include <cerrno>
#include <cstring>

namespace engine {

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
    finishUnfinishedSaves();
}

void BoxStore::finishUnfinishedSaves() {
    for (const auto& f : fs_.list(dir_)) {
        if (f.size() > 9 && f.ends_with(".json.tmp")) {
            // A save cut short before its rename; the NAME.json beside it
            // is still the last good one.
            fs_.remove(dir_ + "/" + f);
            log_.console("boxes: removed unfinished save " + f);
        } else if (f.size() > 10 && f.ends_with(".json.prev")) {
            // A save cut short after it set the previous file aside. With
            // NAME.json in place that file is whole (old or new); without
            // it, the previous file is the last good one.
            const std::string base = f.substr(0, f.size() - 5);
            if (fs_.exists(dir_ + "/" + base)) {
                fs_.remove(dir_ + "/" + f);
                log_.console("boxes: removed unfinished save " + f);
            } else {
                int err = fs_.rename(dir_ + "/" + f, dir_ + "/" + base);
                log_.console("boxes: put " + f + " back as " + base +
                             (err ? std::string(" (failed: ") + std::strerror(err) + ")" : ""));
            }
        }
    }
}

std::optional<std::map<std::string, long long>> BoxStore::parse(const std::string& text, const std::string& box,
                                                                const BoxRules& rules) {
    auto j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object() || j.size() != 1) return std::nullopt;
    std::map<std::string, long long> out;
    for (auto& [k, v] : j.items()) {
        if (k != box) return std::nullopt;
        long long n;
        if (v.is_number_unsigned()) {
            auto u = v.get<unsigned long long>();
            if (u > static_cast<unsigned long long>(rules.max)) return std::nullopt;
            n = static_cast<long long>(u);
        } else if (v.is_number_integer()) {
            n = v.get<long long>();
        } else {
            return std::nullopt;
        }
        if (n < rules.min || n > rules.max) return std::nullopt;
        out[k] = n;
    }
    return out;
}

Box& BoxStore::open(const std::string& name) {
    auto& slot = boxes_[name];
    if (slot) return *slot;
    slot.reset(new Box(*this, name));
    const std::string file = path(name);
    if (auto text = fs_.read(file)) {
        if (auto values = parse(*text, name, rules_)) {
            slot->values_ = std::move(*values);
        } else {
            // Keep the damaged file for inspection and start as if it had
            // never been stored.
            int err = fs_.rename(file, file + ".bad");
            log_.console("boxes: " + name + ".json is unreadable; moved aside to " + name + ".json.bad" +
                         (err ? std::string(" (failed: ") + std::strerror(err) + ")" : ""));
            if (err) fs_.remove(file);
        }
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

    Failure f = writeWhole(tmp, data);
    if (!f.step) f = replace(file, tmp);

    const bool ok = f.step == nullptr;
    if (!ok) log_.console("boxes: saving " + box.name_ + " failed at " + f.step + ": " + std::strerror(f.err));
    for (const auto& [k, v] : box.values_) {
        log_.add("save", {{"box", box.name_}, {"key", k}, {"value", v}, {"ok", ok}});
    }
    return ok;
}

}  // namespace engine
