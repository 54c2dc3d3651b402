/*
 * Maps the save boxes' file operations onto system calls. Most return 0 or the errno of the
 * failure; write returns a byte count or a negated errno. The object keeps no state, so an open
 * descriptor or lock handle belongs to the caller until it comes back through close or unlockDir.
 */
#include "engine/os/PosixFiles.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <thread>

#include "engine/os/ReadFile.hpp"

namespace engine {

FileRead PosixFileSystem::read(const std::string& path, std::size_t maxBytes) {
    return readFile(path, {maxBytes, true});
}

int PosixFileSystem::openForWrite(const std::string& path, int* fd) {
    // Never through a link planted at the name, never waiting on a pipe.
    *fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, 0644);
    return *fd < 0 ? errno : 0;
}

// May take fewer bytes than size, so the caller has to send the rest. Only a call interrupted
// before it wrote anything is repeated.
long PosixFileSystem::write(int fd, const char* data, std::size_t size) {
    for (;;) {
        ssize_t n = ::write(fd, data, size);
        if (n >= 0) return static_cast<long>(n);
        if (errno != EINTR) return -errno;
    }
}

int PosixFileSystem::fsync(int fd) { return ::fsync(fd) == 0 ? 0 : errno; }
// Not repeated on EINTR: Linux has already freed the descriptor, and a second close could hit one
// just opened elsewhere.
int PosixFileSystem::close(int fd) { return ::close(fd) == 0 ? 0 : errno; }

int PosixFileSystem::rename(const std::string& from, const std::string& to) {
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

int PosixFileSystem::renameNoReplace(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return errno;
    // A file system without it: look first. Only this game names files so.
    if (exists(to)) return EEXIST;
    return rename(from, to);
}

int PosixFileSystem::link(const std::string& existing, const std::string& newName) {
    return ::link(existing.c_str(), newName.c_str()) == 0 ? 0 : errno;
}

int PosixFileSystem::fsyncDir(const std::string& dir) {
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno;
    // The error is kept before close, which may overwrite errno.
    int err = ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    return err;
}

int PosixFileSystem::remove(const std::string& path) { return ::unlink(path.c_str()) == 0 ? 0 : errno; }

int PosixFileSystem::makeDirs(const std::string& dir) {
    std::string cur;
    std::size_t pos = 0;
    while (pos != std::string::npos) {
        // Searching from pos + 1 steps over a leading slash: "/a/b" makes "/a", then "/a/b". Only
        // an empty dir gives an empty cur, and stat then answers ENOENT.
        pos = dir.find('/', pos + 1);
        cur = dir.substr(0, pos);
        if (cur.empty()) continue;
        if (::mkdir(cur.c_str(), 0755) != 0 && errno != EEXIST) return errno;
    }
    // EEXIST above may have meant a plain file, so the last name is checked to be a folder.
    struct stat st {};
    if (::stat(dir.c_str(), &st) != 0) return errno;
    return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
}

bool PosixFileSystem::exists(const std::string& path) {
    // lstat, so a link counts as existing even when its target is gone.
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

int PosixFileSystem::lockDir(const std::string& dir, int waitMs, int* handle) {
    *handle = -1;
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    // Naps run 1, 2, 4, 8, 16, then 20 ms. With waitMs 0 the lock is tried once, and a timeout
    // returns EWOULDBLOCK.
    auto nap = std::chrono::milliseconds(1);
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            *handle = fd;
            return 0;
        }
        const int err = errno;
        if (err == EINTR) continue;
        if (err != EWOULDBLOCK || std::chrono::steady_clock::now() >= until) {
            ::close(fd);
            return err;
        }
        // Another copy is saving: that takes milliseconds.
        std::this_thread::sleep_for(nap);
        nap = std::min(nap * 2, std::chrono::milliseconds(20));
    }
}

void PosixFileSystem::unlockDir(int handle) {
    // Closing the descriptor releases the flock taken through it.
    if (handle >= 0) ::close(handle);
}

}  // namespace engine
