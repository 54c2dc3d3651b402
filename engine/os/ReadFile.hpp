#pragma once
// The one way the game reads a whole file: bounded in size, told apart by
// what went wrong, and for the save boxes never through a symbolic link
// and never waiting on a pipe.

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/services/FileSystem.hpp"

namespace engine {

struct ReadRules {
    std::size_t maxBytes = SIZE_MAX;  // a longer file is TooLarge, and only maxBytes + 1 are read
    // Regular files only, opened without waiting and never through a final
    // symbolic link; anything else is NotAFile. Off: also pipes and
    // devices (a script may come from one), waited on; never a folder.
    bool regularOnly = true;
};

FileRead readFile(const std::string& path, const ReadRules& rules);
// An open descriptor to its end, e.g. standard input. A closed one is
// Failed with EBADF.
FileRead readDescriptor(int fd, std::size_t maxBytes);

// The text of the script named on the command line ("-": standard input),
// at most maxBytes; false with a message saying what is wrong: a folder, a
// closed standard input, a file that cannot be read or is too long.
bool readScript(const std::string& name, std::string& text, std::string& error, std::size_t maxBytes = 64u << 20);

// The text of a file for tests and tools that only need what is there:
// empty when it cannot be read.
std::string readWhole(const std::string& path);

}  // namespace engine
