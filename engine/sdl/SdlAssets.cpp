/*
 * Opens asset files as SDL streams and decodes images from them. loadImage takes its stream from
 * openAsset, lets claimedSize read the dimensions out of the header, and refuses an oversized
 * picture before the decoder allocates its pixels. Failures come back as null, with the reason in
 * SDL's error string.
 */
#include "engine/sdl/SdlAssets.hpp"

#include <SDL.h>
#include <SDL_image.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace engine::sdl {

namespace {

// Larger than any texture a renderer takes, and past what decoding into
// memory should ever cost (64 million pixels: 256 MB).
constexpr std::uint32_t kMaxSide = 16384;
// Both limits matter: 16384 x 16384 passes the side limit but has 2^28 pixels, four times this
// one.
constexpr std::uint64_t kMaxPixels = std::uint64_t{1} << 26;

const char* kindOf(mode_t m) {
    if (S_ISDIR(m)) return "a folder";
    if (S_ISFIFO(m)) return "a named pipe";
    if (S_ISSOCK(m)) return "a socket";
    if (S_ISCHR(m) || S_ISBLK(m)) return "a device";
    return "not a regular file";
}

bool readAt(SDL_RWops* rw, Sint64 at, unsigned char* out, std::size_t n) {
    return SDL_RWseek(rw, at, RW_SEEK_SET) == at && SDL_RWread(rw, out, 1, n) == n;
}

// Big-endian, as PNG and JPEG store numbers: bytes 01 02 give 258. Four bytes are the most that
// fit.
std::uint32_t be(const unsigned char* p, int bytes) {
    std::uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) v = (v << 8) | p[i];
    return v;
}

// The size a PNG's or a JPEG's header gives; false when it gives none
// (another format, or damage the decoder will tell).
bool claimedSize(SDL_RWops* rw, std::uint32_t& w, std::uint32_t& h) {
    unsigned char b[24];
    if (!readAt(rw, 0, b, 4)) return false;
    if (std::memcmp(b, "\x89PNG", 4) == 0) {
        if (!readAt(rw, 0, b, 24)) return false;
        w = be(b + 16, 4);
        h = be(b + 20, 4);
        return true;
    }
    if (b[0] != 0xFF || b[1] != 0xD8) return false;
    // Segments up to the frame header; markers without a length have none.
    Sint64 at = 2;
    // The bound ends the walk in a file of endless fill bytes, since each one costs a turn.
    for (int segments = 0; segments < 4096; ++segments) {
        if (!readAt(rw, at, b, 4) || b[0] != 0xFF) return false;
        const unsigned char m = b[1];
        if (m == 0xFF) {
            at += 1;  // fill
            continue;
        }
        if (m == 0x01 || (m >= 0xD0 && m <= 0xD8)) {
            at += 2;
            continue;
        }
        if (m == 0xDA || m == 0xD9) return false;  // the scan, or the end: no frame header before it
        // C4, C8 and CC lie in this range but are not frame headers.
        if (m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC) {
            // Past marker and length come one byte of precision, then height before width.
            if (!readAt(rw, at + 4, b, 5)) return false;
            h = be(b + 1, 2);
            w = be(b + 3, 2);
            return true;
        }
        // The length counts its own two bytes but not the marker: at 2, a length of 16 leads to
        // 20.
        at += 2 + be(b + 2, 2);
    }
    return false;
}

}  // namespace

SDL_RWops* openAsset(const std::string& path) {
    int fd;
    do {
        // O_NONBLOCK keeps a named pipe from stalling the open; the kind is then checked on the
        // descriptor itself.
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        SDL_SetError("%s", std::strerror(errno));
        return nullptr;
    }
    struct stat st {};
    const bool looked = ::fstat(fd, &st) == 0;
    if (!looked || !S_ISREG(st.st_mode)) {
        if (looked) {
            SDL_SetError("it is %s", kindOf(st.st_mode));
        } else {
            SDL_SetError("%s", std::strerror(errno));
        }
        ::close(fd);
        return nullptr;
    }
    std::FILE* f = ::fdopen(fd, "rb");
    if (!f) {
        SDL_SetError("%s", std::strerror(errno));
        ::close(fd);
        return nullptr;
    }
    // SDL_TRUE hands the FILE, and the descriptor in it, to the stream; if that fails, both are
    // still ours to close.
    SDL_RWops* rw = SDL_RWFromFP(f, SDL_TRUE);
    if (!rw) std::fclose(f);
    return rw;
}

SurfacePtr loadImage(const std::string& path) {
    SDL_RWops* rw = openAsset(path);
    if (!rw) return nullptr;
    std::uint32_t w = 0, h = 0;
    if (claimedSize(rw, w, h) && (w > kMaxSide || h > kMaxSide || std::uint64_t{w} * h > kMaxPixels)) {
        SDL_SetError("it is %u x %u pixels, more than an image may have (%u on a side, %u million in all)",
                     static_cast<unsigned>(w), static_cast<unsigned>(h), static_cast<unsigned>(kMaxSide),
                     static_cast<unsigned>(kMaxPixels >> 20));
        SDL_RWclose(rw);
        return nullptr;
    }
    // Reading the header moved the position, and the decoder starts from where the stream stands.
    SDL_RWseek(rw, 0, RW_SEEK_SET);
    // The 1 makes SDL_image close the stream, even when decoding fails.
    return SurfacePtr(IMG_Load_RW(rw, 1));
}

}  // namespace engine::sdl
