#pragma once
// The save boxes' file operations on a POSIX system.

#include "engine/services/FileSystem.hpp"

namespace engine {

class PosixFileSystem final : public FileSystem {
public:
    FileRead read(const std::string& path, std::size_t maxBytes) override;
    int openForWrite(const std::string& path, int* fd) override;
    long write(int fd, const char* data, std::size_t size) override;
    int fsync(int fd) override;
    int close(int fd) override;
    int rename(const std::string& from, const std::string& to) override;
    int renameNoReplace(const std::string& from, const std::string& to) override;
    int link(const std::string& existing, const std::string& newName) override;
    int fsyncDir(const std::string& dir) override;
    int remove(const std::string& path) override;
    int makeDirs(const std::string& dir) override;
    bool exists(const std::string& path) override;
    // flock on the folder itself, so the lock adds no file beside the boxes
    // and goes when the holder dies, however it dies.
    int lockDir(const std::string& dir, int waitMs, int* handle) override;
    void unlockDir(int handle) override;
};

}  // namespace engine
