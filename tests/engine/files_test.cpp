// Every call the save protocol makes, on both file systems the game saves
// through: the desktop's real files and the browser's files in memory. The
// boxes' safety rests on these answers (a write that truncates, a rename
// that never replaces, an fsync that tells a closed file), so each is held
// against what a POSIX file system gives.

#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <memory>

#include "engine/os/PosixFiles.hpp"
#include "engine/os/ReadFile.hpp"
#include "engine/services/BoxStore.hpp"
#include "engine/web/MemoryFiles.hpp"
#include "support/TestGame.hpp"

using namespace engine;
namespace fs = std::filesystem;

namespace files_test {

struct NoStorage final : FolderStorage {
    int commit(const std::string&, const std::vector<File>&, bool) override { return 0; }
};

struct Files {
    const char* name;
    std::unique_ptr<FileSystem> fs;
    std::string root;  // a folder not made yet
};

std::string text(FileSystem& fs, const std::string& path) {
    FileRead r = fs.read(path, 4096);
    return r.status == FileRead::Status::Ok ? r.text : "(status " + std::to_string(int(r.status)) + ")";
}

int writeFile(FileSystem& fs, const std::string& path, const std::string& bytes) {
    int fd = -1;
    if (int err = fs.openForWrite(path, &fd)) return err;
    const long n = fs.write(fd, bytes.data(), bytes.size());
    if (n != static_cast<long>(bytes.size())) return n < 0 ? static_cast<int>(-n) : EIO;
    if (int err = fs.fsync(fd)) return err;
    return fs.close(fd);
}

}  // namespace files_test

using namespace files_test;

TEST(FileSystems, AnswerEveryCallOfTheSaveProtocolAsPosixFilesDo) {
    static NoStorage storage;
    const fs::path dir = testing_support::freshDir("files");
    std::vector<Files> systems;
    systems.push_back({"posix", std::make_unique<PosixFileSystem>(), (dir / "save").string()});
    systems.push_back(
        {"memory", std::make_unique<MemoryFileSystem>(storage, std::map<std::string, std::string>{}), "/save"});
    for (auto& [name, fsp, root] : systems) {
        SCOPED_TRACE(name);
        FileSystem& f = *fsp;
        const auto at = [&root](const char* file) { return root + "/" + file; };
        int fd = -1;
        EXPECT_EQ(f.openForWrite(at("a"), &fd), ENOENT) << "no folder yet";
        EXPECT_EQ(f.fsyncDir(root), ENOENT);
        int lock = -1;
        EXPECT_EQ(f.lockDir(root, 0, &lock), ENOENT);
        ASSERT_EQ(f.makeDirs(root), 0);
        EXPECT_TRUE(f.exists(root));
        EXPECT_EQ(f.read(root, 4096).status, FileRead::Status::NotAFile);

        // Writing, and what a closed descriptor says.
        ASSERT_EQ(f.openForWrite(at("a"), &fd), 0);
        EXPECT_EQ(f.write(fd, "old contents", 12), 12);
        EXPECT_EQ(f.fsync(fd), 0);
        EXPECT_EQ(f.close(fd), 0);
        EXPECT_EQ(f.fsync(fd), EBADF) << "an fsync that did nothing would not know the file is closed";
        EXPECT_EQ(f.close(fd), EBADF);
        EXPECT_EQ(f.write(fd, "x", 1), -EBADF);
        EXPECT_EQ(text(f, at("a")), "old contents");
        // Opening for write empties the file: a shorter save leaves no tail.
        ASSERT_EQ(writeFile(f, at("a"), "new"), 0);
        EXPECT_EQ(text(f, at("a")), "new");

        // Second names, and renames that must not replace.
        EXPECT_EQ(f.link(at("a"), at("b")), 0);
        EXPECT_EQ(f.link(at("a"), at("b")), EEXIST);
        EXPECT_EQ(f.link(at("none"), at("c")), ENOENT);
        EXPECT_EQ(text(f, at("b")), "new");
        ASSERT_EQ(f.remove(at("b")), 0);  // a hard link would share what is written next
        ASSERT_EQ(writeFile(f, at("b"), "b's own"), 0);
        EXPECT_EQ(f.renameNoReplace(at("a"), at("b")), EEXIST);
        EXPECT_EQ(text(f, at("b")), "b's own") << "what lay there is kept";
        EXPECT_EQ(text(f, at("a")), "new") << "and the file is still at its name";
        EXPECT_EQ(f.renameNoReplace(at("a"), at("c")), 0);
        EXPECT_FALSE(f.exists(at("a")));
        EXPECT_EQ(text(f, at("c")), "new");
        EXPECT_EQ(f.rename(at("c"), at("b")), 0) << "a plain rename replaces";
        EXPECT_EQ(text(f, at("b")), "new");
        EXPECT_EQ(f.rename(at("c"), at("b")), ENOENT);

        EXPECT_EQ(f.fsyncDir(root), 0);
        EXPECT_EQ(f.fsyncDir(at("missing")), ENOENT);
        EXPECT_EQ(f.lockDir(root, 0, &lock), 0);
        f.unlockDir(lock);
        EXPECT_EQ(f.remove(at("b")), 0);
        EXPECT_EQ(f.remove(at("b")), ENOENT);
        EXPECT_FALSE(f.exists(at("b")));
    }
    fs::remove_all(dir);
}

TEST(FileSystems, ALinkPlantedAtASavesTemporaryNameIsNeverWrittenThrough) {
    const fs::path dir = testing_support::freshDir("planted"), data = dir / "data", outside = dir / "outside.json";
    fs::create_directories(data);
    std::ofstream(outside) << "someone else's";
    Ticks now = 0;
    EventLog log(&now);
    log.setConsoleSink([](const std::string&) {});
    PosixFileSystem files;
    int fd = -1;
    fs::create_symlink(outside, data / "a.tmp");
    EXPECT_EQ(files.openForWrite((data / "a.tmp").string(), &fd), ELOOP);
    // Planted before start-up, and again during play, after start-up's tidy.
    fs::create_symlink(outside, data / "skips.json.tmp");
    BoxStore store(files, data.string(), log);
    Box& b = store.open("skips");
    b.store("skips", 9);
    EXPECT_TRUE(b.save());
    fs::create_symlink(outside, data / "skips.json.tmp");
    b.store("skips", 8);
    EXPECT_FALSE(b.save()) << "the save cannot go through the link";
    EXPECT_EQ(engine::readWhole((data / "skips.json").string()), "{\"skips\":9}\n") << "the last save stands";
    EXPECT_TRUE(b.save()) << "and the next save is made afresh";
    EXPECT_EQ(engine::readWhole((data / "skips.json").string()), "{\"skips\":8}\n");
    EXPECT_EQ(engine::readWhole(outside.string()), "someone else's");
    fs::remove_all(dir);
}
