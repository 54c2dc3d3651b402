/*
 * Keeps file contents in a map by path and folders in a separate list, and hands a folder's files
 * to the storage together. Opening, writing and closing touch memory only; fsyncDir commits and
 * waits, remove commits without waiting, and a rename or link reaches the storage with a later
 * commit of its folder. Paths are compared as plain text, so a file must be named by the same
 * spelling each time.
 */
#include "engine/web/MemoryFiles.hpp"

#include <algorithm>
#include <cerrno>

namespace engine {

MemoryFileSystem::MemoryFileSystem(FolderStorage& storage, std::map<std::string, std::string> stored)
    : storage_(storage), files_(std::move(stored)) {
    // The stored map names files only. Without their parent folders, openForWrite and rename would
    // answer ENOENT for paths beside them.
    for (const auto& [path, bytes] : files_) makeDirs(parentOf(path));
}

// "/a/b" gives "/a", "/a" gives "/" and "a" gives ".".
std::string MemoryFileSystem::parentOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool MemoryFileSystem::isDir(const std::string& path) const {
    return path == "/" || path == "." || std::find(dirs_.begin(), dirs_.end(), path) != dirs_.end();
}

FileRead MemoryFileSystem::read(const std::string& path, std::size_t maxBytes) {
    FileRead r;
    auto it = files_.find(path);
    if (it == files_.end()) {
        r.status = isDir(path) ? FileRead::Status::NotAFile : FileRead::Status::Missing;
        if (isDir(path)) r.what = "a folder";
        return r;
    }
    if (it->second.size() > maxBytes) {
        r.status = FileRead::Status::TooLarge;
        return r;
    }
    r.status = FileRead::Status::Ok;
    r.text = it->second;
    return r;
}

int MemoryFileSystem::openForWrite(const std::string& path, int* fd) {
    *fd = -1;
    if (!isDir(parentOf(path))) return ENOENT;
    if (isDir(path)) return EISDIR;
    // The old contents are gone from memory here, before the first write.
    files_[path].clear();
    *fd = nextFd_++;
    // The descriptor remembers the path, not the file: once the file is renamed, a write through
    // it no longer finds it.
    open_[*fd] = path;
    return 0;
}

long MemoryFileSystem::write(int fd, const char* data, std::size_t size) {
    auto it = open_.find(fd);
    if (it == open_.end()) return -EBADF;
    auto f = files_.find(it->second);
    if (f == files_.end()) return -ENOENT;  // removed while open: nowhere to write
    f->second.append(data, size);
    return static_cast<long>(size);
}

int MemoryFileSystem::fsync(int fd) { return open_.contains(fd) ? 0 : EBADF; }

int MemoryFileSystem::close(int fd) { return open_.erase(fd) ? 0 : EBADF; }

int MemoryFileSystem::rename(const std::string& from, const std::string& to) {
    auto it = files_.find(from);
    if (it == files_.end()) return ENOENT;
    if (!isDir(parentOf(to))) return ENOENT;
    if (isDir(to)) return EISDIR;
    // Taken out before the old entry is erased and the new one set, so renaming a file to its own
    // name keeps its bytes.
    std::string bytes = std::move(it->second);
    files_.erase(it);
    files_[to] = std::move(bytes);
    return 0;
}

int MemoryFileSystem::renameNoReplace(const std::string& from, const std::string& to) {
    if (files_.contains(to) || isDir(to)) return EEXIST;
    return rename(from, to);
}

int MemoryFileSystem::lockDir(const std::string& dir, int, int* handle) {
    *handle = -1;
    return isDir(dir) ? 0 : ENOENT;
}

void MemoryFileSystem::unlockDir(int) {}

int MemoryFileSystem::link(const std::string& existing, const std::string& newName) {
    auto it = files_.find(existing);
    if (it == files_.end()) return ENOENT;
    if (files_.contains(newName) || isDir(newName)) return EEXIST;
    if (!isDir(parentOf(newName))) return ENOENT;
    files_[newName] = it->second;
    return 0;
}

std::vector<FolderStorage::File> MemoryFileSystem::folder(const std::string& dir) const {
    std::vector<FolderStorage::File> out;
    for (const auto& [path, bytes] : files_) {
        // The cut removes the folder and its slash: in "/save", "/save/a" is stored as "a". For
        // the root the slash is the whole prefix, hence 1.
        if (parentOf(path) == dir) out.push_back({path.substr(dir == "/" ? 1 : dir.size() + 1), bytes});
    }
    return out;
}

int MemoryFileSystem::fsyncDir(const std::string& dir) {
    if (!isDir(dir)) return ENOENT;
    return storage_.commit(dir, folder(dir), true);
}

int MemoryFileSystem::remove(const std::string& path) {
    if (files_.erase(path) == 0) return ENOENT;
    // Nothing waits for a removal; committing it keeps the stored folder
    // free of names the game has done with.
    storage_.commit(parentOf(path), folder(parentOf(path)), false);
    return 0;
}

// Makes each prefix in turn: "/a/b" adds "/a", then "/a/b". Searching from pos + 1 steps over a
// leading slash. When a prefix is a file it stops with ENOTDIR, and the folders added before it
// stay.
int MemoryFileSystem::makeDirs(const std::string& dir) {
    std::string cur;
    std::size_t pos = 0;
    while (pos != std::string::npos) {
        pos = dir.find('/', pos + 1);
        cur = dir.substr(0, pos);
        if (cur.empty()) continue;
        if (files_.contains(cur)) return ENOTDIR;
        if (!isDir(cur)) dirs_.push_back(cur);
    }
    return 0;
}

bool MemoryFileSystem::exists(const std::string& path) { return files_.contains(path) || isDir(path); }

// Files come first, in path order, then sub-folders in the order they were made.
std::vector<std::string> MemoryFileSystem::list(const std::string& dir) const {
    std::vector<std::string> out;
    for (const auto& f : folder(dir)) out.push_back(f.name);
    for (const auto& d : dirs_) {
        if (parentOf(d) == dir) out.push_back(d.substr(dir == "/" ? 1 : dir.size() + 1));
    }
    return out;
}

}  // namespace engine
