/*
 * Turns the outcome of a whole-file read into the tail of a console sentence, one phrase per
 * status, with the size limit or errno text filled in where it applies.
 */
#include "engine/services/FileSystem.hpp"

#include <cstring>

namespace engine {

std::string describe(const FileRead& r, std::size_t maxBytes) {
    switch (r.status) {
        case FileRead::Status::Ok: return "was read";
        case FileRead::Status::Missing: return "does not exist";
        case FileRead::Status::TooLarge: return "is larger than " + std::to_string(maxBytes) + " bytes";
        case FileRead::Status::NotAFile: return "is " + (r.what.empty() ? std::string("not a regular file") : r.what);
        // Leaves the switch for the errno text below.
        case FileRead::Status::Failed: break;
    }
    return std::string("cannot be read: ") + std::strerror(r.err);
}

}  // namespace engine
