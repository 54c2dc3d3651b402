#pragma once
// The save boxes' files where the storage underneath is not a file system
// (the browser's IndexedDB): the files live in memory, and a folder is
// committed to the storage whole, as one record, at the folder sync, the
// point where the save boxes ask for their files to be durable. So a save
// is reported done only once the storage has committed it, and a page
// killed at any moment leaves the stored folder as one commit or the one
// before: every box old or new, never half.
//
// Implemented:
// - the FileSystem calls over a map of paths
// - a second name (link) is a copy, which is all the save boxes need of it
// - a file removed from a committed folder is committed in the background, so the stored folder carries no stale names
// Not implemented:
// - files larger than memory
// - sub-folders in a commit (a folder's own files only)
// - several processes

#include <map>
#include <string>
#include <vector>

#include "engine/services/FileSystem.hpp"

namespace engine {

// Where committed folders are kept.
class FolderStorage {
public:
    struct File {
        std::string name, bytes;
    };
    virtual ~FolderStorage() = default;
    // Replaces the stored folder with these files, all or nothing. With
    // wait, returns once the storage has said: 0 when committed, else an
    // errno value (the storage's own reason goes to the console). Without
    // wait it returns 0 at once; commits are applied in the order made.
    virtual int commit(const std::string& dir, const std::vector<File>& files, bool wait) = 0;
};

class MemoryFileSystem final : public FileSystem {
public:
    // stored: the files the storage held at start, path to bytes.
    MemoryFileSystem(FolderStorage& storage, std::map<std::string, std::string> stored);

    FileRead read(const std::string& path, std::size_t maxBytes) override;
    int openForWrite(const std::string& path, int* fd) override;
    long write(int fd, const char* data, std::size_t size) override;
    int fsync(int fd) override;  // the bytes go with the folder's next commit
    int close(int fd) override;
    int rename(const std::string& from, const std::string& to) override;
    int renameNoReplace(const std::string& from, const std::string& to) override;
    int link(const std::string& existing, const std::string& newName) override;
    int fsyncDir(const std::string& dir) override;  // commits the folder and waits
    int remove(const std::string& path) override;
    int makeDirs(const std::string& dir) override;
    bool exists(const std::string& path) override;
    // One page holds its files alone: the lock always succeeds (which tab
    // may save is settled by the page, across tabs).
    int lockDir(const std::string& dir, int waitMs, int* handle) override;
    void unlockDir(int handle) override;
    [[nodiscard]] std::vector<std::string> list(const std::string& dir) const;

    // The files directly in dir, as a commit would store them.
    [[nodiscard]] std::vector<FolderStorage::File> folder(const std::string& dir) const;

private:
    [[nodiscard]] static std::string parentOf(const std::string& path);
    [[nodiscard]] bool isDir(const std::string& path) const;

    FolderStorage& storage_;
    std::map<std::string, std::string> files_;
    std::vector<std::string> dirs_;
    std::map<int, std::string> open_;  // descriptor to path
    int nextFd_ = 3;
};

}  // namespace engine
