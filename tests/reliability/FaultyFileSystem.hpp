#pragma once
// The real file layer with faults on demand: any operation the save boxes
// use can be made to fail with an errno value, once or from then on, and a
// write can be cut short first. Every call is recorded, so a test can see
// exactly what a save did.

#include <algorithm>
#include <cerrno>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/services/FileSystem.hpp"

namespace reliability {

enum class Op { Open, Write, Fsync, Close, Rename, Link, FsyncDir, Remove, Read, SetAside, MakeDirs, Lock };

inline const char* opName(Op op) {
    switch (op) {
        case Op::Open: return "open";
        case Op::Write: return "write";
        case Op::Fsync: return "fsync";
        case Op::Close: return "close";
        case Op::Rename: return "rename";
        case Op::Link: return "link";
        case Op::FsyncDir: return "folder fsync";
        case Op::Remove: return "remove";
        case Op::Read: return "read";
        case Op::SetAside: return "set aside";
        case Op::MakeDirs: return "make folders";
        case Op::Lock: return "lock";
    }
    return "?";
}

struct Fault {
    Op op;
    int err = EIO;        // 0 with Op::Write: the write makes no progress
    bool sticky = false;  // every later call fails too, not just the next
    int after = 0;        // this many calls of the operation pass first
    // Op::Write only: this many bytes go through before the failure, in a
    // short write of their own.
    std::size_t shortBy = 0;
};

class FaultyFileSystem final : public engine::FileSystem {
public:
    explicit FaultyFileSystem(engine::FileSystem& real) : real_(real) {}

    void inject(Fault f) { faults_.push_back({f, false}); }
    void heal() { faults_.clear(); }
    // Every write passes at most this many bytes (0: no limit), without failing.
    void limitWrites(std::size_t bytes) { writeLimit_ = bytes; }

    struct Call {
        Op op;
        std::string path;  // the file, or the first of two
        int result;        // 0, an errno value, or bytes written
    };
    const std::vector<Call>& calls() const { return calls_; }
    void forget() { calls_.clear(); }

    engine::FileRead read(const std::string& path, std::size_t maxBytes) override {
        if (int e = due(Op::Read)) {
            note(Op::Read, path, e);
            engine::FileRead r;
            r.err = e;
            return r;
        }
        engine::FileRead r = real_.read(path, maxBytes);
        note(Op::Read, path, r.err);
        return r;
    }

    int openForWrite(const std::string& path, int* fd) override {
        if (int e = due(Op::Open)) {
            *fd = -1;
            return note(Op::Open, path, e);
        }
        int r = real_.openForWrite(path, fd);
        if (r == 0) paths_[*fd] = path;
        return note(Op::Open, path, r);
    }

    long write(int fd, const char* data, std::size_t size) override {
        const std::string& path = paths_[fd];
        for (auto& a : faults_) {
            if (a.spent || a.fault.op != Op::Write) continue;
            if (a.passed < a.fault.after) {
                ++a.passed;
                break;
            }
            if (a.fault.shortBy > 0 && !a.shortDone) {
                a.shortDone = true;
                long n = real_.write(fd, data, std::min(size, a.fault.shortBy));
                return static_cast<long>(note(Op::Write, path, static_cast<int>(n)));
            }
            if (!a.fault.sticky) a.spent = true;
            const long r = a.fault.err ? -a.fault.err : 0;
            note(Op::Write, path, static_cast<int>(r));
            return r;
        }
        std::size_t n = writeLimit_ ? std::min(size, writeLimit_) : size;
        return note(Op::Write, path, static_cast<int>(real_.write(fd, data, n)));
    }

    int fsync(int fd) override {
        if (int e = due(Op::Fsync)) return note(Op::Fsync, paths_[fd], e);
        return note(Op::Fsync, paths_[fd], real_.fsync(fd));
    }

    int close(int fd) override {
        const std::string path = paths_[fd];
        paths_.erase(fd);
        // A failing close still closes: no descriptor is left behind.
        int r = real_.close(fd);
        if (int e = due(Op::Close)) return note(Op::Close, path, e);
        return note(Op::Close, path, r);
    }

    int rename(const std::string& from, const std::string& to) override {
        if (int e = due(Op::Rename)) return note(Op::Rename, from, e);
        return note(Op::Rename, from + " -> " + to, real_.rename(from, to));
    }

    int renameNoReplace(const std::string& from, const std::string& to) override {
        if (int e = due(Op::SetAside)) return note(Op::SetAside, from, e);
        return note(Op::SetAside, from + " -> " + to, real_.renameNoReplace(from, to));
    }

    int link(const std::string& existing, const std::string& newName) override {
        if (int e = due(Op::Link)) return note(Op::Link, existing, e);
        return note(Op::Link, existing + " -> " + newName, real_.link(existing, newName));
    }

    int fsyncDir(const std::string& dir) override {
        if (int e = due(Op::FsyncDir)) return note(Op::FsyncDir, dir, e);
        return note(Op::FsyncDir, dir, real_.fsyncDir(dir));
    }

    int remove(const std::string& path) override {
        if (int e = due(Op::Remove)) return note(Op::Remove, path, e);
        return note(Op::Remove, path, real_.remove(path));
    }

    int makeDirs(const std::string& dir) override {
        if (int e = due(Op::MakeDirs)) return note(Op::MakeDirs, dir, e);
        return note(Op::MakeDirs, dir, real_.makeDirs(dir));
    }
    bool exists(const std::string& path) override { return real_.exists(path); }
    int lockDir(const std::string& dir, int waitMs, int* handle) override {
        if (int e = due(Op::Lock)) {
            *handle = -1;
            return note(Op::Lock, dir, e);
        }
        return note(Op::Lock, dir, real_.lockDir(dir, waitMs, handle));
    }
    void unlockDir(int handle) override { real_.unlockDir(handle); }

private:
    struct Armed {
        Fault fault;
        bool spent;
        int passed = 0;
        bool shortDone = false;
    };

    int due(Op op) {
        for (auto& a : faults_) {
            if (a.spent || a.fault.op != op) continue;
            if (a.passed < a.fault.after) {
                ++a.passed;
                return 0;
            }
            if (!a.fault.sticky) a.spent = true;
            return a.fault.err;
        }
        return 0;
    }

    int note(Op op, const std::string& path, int result) {
        calls_.push_back({op, path, result});
        return result;
    }

    engine::FileSystem& real_;
    std::vector<Armed> faults_;
    std::vector<Call> calls_;
    std::map<int, std::string> paths_;
    std::size_t writeLimit_ = 0;
};

}  // namespace reliability
