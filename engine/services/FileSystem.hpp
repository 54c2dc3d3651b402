#pragma once
#include <optional>
#include <string>
#include <vector>

namespace engine {

// The few file operations the save boxes need, so tests can make any one
// of them fail. Results are 0 or a positive errno value; write returns the
// bytes written (possibly fewer than asked) or a negative errno value.
class FileSystem {
public:
    virtual ~FileSystem() = default;
    virtual std::optional<std::string> read(const std::string& path) = 0;
    virtual int openForWrite(const std::string& path, int* fd) = 0;
    virtual long write(int fd, const char* data, std::size_t size) = 0;
    virtual int fsync(int fd) = 0;
    virtual int close(int fd) = 0;
    virtual int rename(const std::string& from, const std::string& to) = 0;
    // A second name for an existing file (a hard link); EEXIST when taken.
    virtual int link(const std::string& existing, const std::string& newName) = 0;
    virtual int fsyncDir(const std::string& dir) = 0;
    virtual int remove(const std::string& path) = 0;
    virtual int makeDirs(const std::string& dir) = 0;
    virtual bool exists(const std::string& path) = 0;
    virtual std::vector<std::string> list(const std::string& dir) = 0;
};

}  // namespace engine
