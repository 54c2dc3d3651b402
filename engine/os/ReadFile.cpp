#include "engine/os/ReadFile.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace engine {

namespace {

const char* kindOf(mode_t m) {
    if (S_ISLNK(m)) return "a symbolic link";
    if (S_ISDIR(m)) return "a folder";
    if (S_ISFIFO(m)) return "a named pipe";
    if (S_ISSOCK(m)) return "a socket";
    if (S_ISCHR(m) || S_ISBLK(m)) return "a device";
    return "not a regular file";
}

FileRead notAFile(mode_t m) {
    FileRead r;
    r.status = FileRead::Status::NotAFile;
    r.what = kindOf(m);
    return r;
}

FileRead failed(int err) {
    FileRead r;
    // A missing folder on the way means the file is missing too.
    r.status = err == ENOENT || err == ENOTDIR ? FileRead::Status::Missing : FileRead::Status::Failed;
    r.err = err;
    return r;
}

// Reads fd to its end, or to one byte past maxBytes; `expect` is what it
// will likely hold, so a long script is not copied while it grows.
FileRead drain(int fd, std::size_t maxBytes, std::size_t expect = 0) {
    FileRead r;
    r.text.reserve(std::min(expect, maxBytes) + 1);
    char buf[16384];
    for (;;) {
        const std::size_t room = maxBytes == SIZE_MAX ? sizeof buf : std::min(sizeof buf, maxBytes - r.text.size() + 1);
        const ssize_t n = ::read(fd, buf, room);
        if (n < 0) {
            if (errno == EINTR) continue;
            return failed(errno);
        }
        if (n == 0) break;
        r.text.append(buf, static_cast<std::size_t>(n));
        if (r.text.size() > maxBytes) {
            r.text.clear();
            r.status = FileRead::Status::TooLarge;
            return r;
        }
    }
    r.status = FileRead::Status::Ok;
    return r;
}

}  // namespace

FileRead readFile(const std::string& path, const ReadRules& rules) {
    // Look before opening: opening a pipe waits for a writer, and opening a
    // device may do something.
    struct stat st {};
    if ((rules.regularOnly ? ::lstat(path.c_str(), &st) : ::stat(path.c_str(), &st)) != 0) return failed(errno);
    if (S_ISDIR(st.st_mode) || (rules.regularOnly && !S_ISREG(st.st_mode))) return notAFile(st.st_mode);
    if (S_ISREG(st.st_mode) && static_cast<std::uintmax_t>(st.st_size) > rules.maxBytes) {
        FileRead r;
        r.status = FileRead::Status::TooLarge;
        return r;
    }

    // What was looked at may have been swapped since: O_NOFOLLOW and
    // O_NONBLOCK keep the open harmless, and the open file is looked at again.
    int flags = O_RDONLY | O_CLOEXEC | O_NOCTTY;
    if (rules.regularOnly) flags |= O_NOFOLLOW | O_NONBLOCK;
    int fd;
    do {
        fd = ::open(path.c_str(), flags);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        if (errno == ELOOP && rules.regularOnly) return notAFile(S_IFLNK);
        return failed(errno);
    }
    FileRead r;
    if (::fstat(fd, &st) != 0) {
        r = failed(errno);
    } else if (S_ISDIR(st.st_mode) || (rules.regularOnly && !S_ISREG(st.st_mode))) {
        r = notAFile(st.st_mode);
    } else {
        r = drain(fd, rules.maxBytes, S_ISREG(st.st_mode) ? static_cast<std::size_t>(st.st_size) : 0);
    }
    ::close(fd);
    return r;
}

FileRead readDescriptor(int fd, std::size_t maxBytes) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        FileRead r;
        r.err = errno;  // EBADF: closed
        return r;
    }
    if (S_ISDIR(st.st_mode)) return notAFile(st.st_mode);
    return drain(fd, maxBytes);
}

bool readScript(const std::string& name, std::string& text, std::string& error, std::size_t maxBytes) {
    const bool stdinput = name == "-";
    FileRead r = stdinput ? readDescriptor(0, maxBytes) : readFile(name, {maxBytes, false});
    if (r.status == FileRead::Status::Ok) {
        text = std::move(r.text);
        return true;
    }
    const std::string what = stdinput ? "standard input" : "script " + name;
    if (stdinput && r.status == FileRead::Status::Failed && r.err == EBADF) {
        error = "cannot read the script: standard input is closed";
    } else {
        error = "cannot read the " + what + ": it " + describe(r, maxBytes);
    }
    return false;
}

std::string readWhole(const std::string& path) {
    FileRead r = readFile(path, {SIZE_MAX, false});
    return r.status == FileRead::Status::Ok ? std::move(r.text) : std::string();
}

}  // namespace engine
