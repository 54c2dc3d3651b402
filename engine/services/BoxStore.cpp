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
    removeStrayTemps();
}

void BoxStore::removeStrayTemps() {
    // A save that was cut short leaves NAME.json.tmp; the NAME.json beside
    // it is still the last good one.
    for (const auto& f : fs_.list(dir_)) {
        if (f.size() > 9 && f.ends_with(".json.tmp")) {
            fs_.remove(dir_ + "/" + f);
            log_.console("boxes: removed unfinished save " + f);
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

bool BoxStore::write(const Box& box) {
    nlohmann::json j = nlohmann::json::object();
    for (const auto& [k, v] : box.values_) j[k] = v;
    const std::string data = j.dump() + "\n";
    const std::string file = path(box.name_);
    const std::string tmp = file + ".tmp";

    const char* step = nullptr;
    int err = 0;
    int fd = -1;
    if ((err = fs_.openForWrite(tmp, &fd))) {
        step = "open";
    } else {
        std::size_t done = 0;
        while (done < data.size()) {
            long n = fs_.write(fd, data.data() + done, data.size() - done);
            if (n <= 0) {
                err = n < 0 ? static_cast<int>(-n) : EIO;
                step = "write";
                break;
            }
            done += static_cast<std::size_t>(n);
        }
        if (!step && (err = fs_.fsync(fd))) step = "fsync";
        int cerr = fs_.close(fd);
        if (!step && (err = cerr)) step = "close";
        if (!step && (err = fs_.rename(tmp, file))) step = "rename";
        if (step) fs_.remove(tmp);
        // Once renamed, the new file is in place; the folder's fsync makes
        // the rename itself durable.
        if (!step && (err = fs_.fsyncDir(dir_))) step = "folder fsync";
    }

    const bool ok = step == nullptr;
    if (!ok) log_.console("boxes: saving " + box.name_ + " failed at " + step + ": " + std::strerror(err));
    for (const auto& [k, v] : box.values_) {
        log_.add("save", {{"box", box.name_}, {"key", k}, {"value", v}, {"ok", ok}});
    }
    return ok;
}

}  // namespace engine
