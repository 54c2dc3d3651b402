#pragma once
#include <cstddef>
#include <string>

namespace engine {

// What reading a whole file gave. Only Missing means "no such file"; any
// other failure says the file may be there and must not be written over.
struct FileRead {
    enum class Status { Ok, Missing, TooLarge, NotAFile, Failed };
    Status status = Status::Failed;
    int err = 0;       // Failed: the errno value
    std::string text;  // Ok: the whole file
    std::string what;  // NotAFile: what lies there instead, e.g. "a symbolic link"
};

// "is a symbolic link", "is larger than 4096 bytes", "cannot be read: ...":
// the end of a console line about the file.
std::string describe(const FileRead& r, std::size_t maxBytes);

// The few file operations the save boxes need, so tests can make any one
// of them fail. Results are 0 or a positive errno value; write returns the
// bytes written (possibly fewer than asked) or a negative errno value.
class FileSystem {
public:
    virtual ~FileSystem() = default;
    // A regular file of at most maxBytes, read whole. A final symbolic link
    // is never followed and a pipe or device is never opened: either is
    // NotAFile, as a folder is.
    virtual FileRead read(const std::string& path, std::size_t maxBytes) = 0;
    // Creates or truncates a regular file; never through a symbolic link.
    virtual int openForWrite(const std::string& path, int* fd) = 0;
    virtual long write(int fd, const char* data, std::size_t size) = 0;
    virtual int fsync(int fd) = 0;
    virtual int close(int fd) = 0;
    virtual int rename(const std::string& from, const std::string& to) = 0;
    // A rename that never replaces what lies at `to`: EEXIST when taken.
    virtual int renameNoReplace(const std::string& from, const std::string& to) = 0;
    // A second name for an existing file (a hard link); EEXIST when taken.
    virtual int link(const std::string& existing, const std::string& newName) = 0;
    virtual int fsyncDir(const std::string& dir) = 0;
    virtual int remove(const std::string& path) = 0;
    virtual int makeDirs(const std::string& dir) = 0;
    // Whether anything of that name is there, a dangling symbolic link too.
    virtual bool exists(const std::string& path) = 0;
    // An advisory lock on a folder that every copy of the game takes around
    // its reads and saves of the boxes. 0 with a handle to unlock;
    // EWOULDBLOCK when another holder kept it for waitMs; another errno
    // where the folder cannot be locked at all.
    virtual int lockDir(const std::string& dir, int waitMs, int* handle) = 0;
    virtual void unlockDir(int handle) = 0;
};

}  // namespace engine
