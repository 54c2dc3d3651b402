// Preloaded into a program (LD_PRELOAD) to note every frame it shows: at
// each return of SDL_RenderPresent, the time (CLOCK_MONOTONIC) and the
// resident memory (from /proc/self/statm). At exit the notes go to the file
// named by KAVESSA_PRESENT_LOG, one "nanoseconds resident-bytes" line per
// frame. process_bench reads the gaps between frames and the memory.

#include <dlfcn.h>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

struct SDL_Renderer;

namespace {

struct Note {
    long long ns;
    long long rss;
};

std::vector<Note>& notes() {
    static std::vector<Note> n = [] {
        std::vector<Note> v;
        v.reserve(1 << 16);
        return v;
    }();
    return n;
}

long long residentBytes() {
    const int fd = open("/proc/self/statm", O_RDONLY);
    if (fd < 0) return 0;
    char buf[128];
    const ssize_t n = read(fd, buf, sizeof buf - 1);
    close(fd);
    if (n <= 0) return 0;
    buf[n] = 0;
    long long size = 0, resident = 0;
    if (std::sscanf(buf, "%lld %lld", &size, &resident) != 2) return 0;
    return resident * sysconf(_SC_PAGESIZE);
}

struct Writer {
    Writer() { notes(); }  // made first, so still there when this writes
    ~Writer() {
        const char* path = std::getenv("KAVESSA_PRESENT_LOG");
        if (!path) return;
        if (FILE* f = std::fopen(path, "w")) {
            for (const Note& n : notes()) std::fprintf(f, "%lld %lld\n", n.ns, n.rss);
            std::fclose(f);
        }
    }
} writer;

}  // namespace

extern "C" void SDL_RenderPresent(SDL_Renderer* renderer) {
    using Present = void (*)(SDL_Renderer*);
    static auto real = reinterpret_cast<Present>(dlsym(RTLD_NEXT, "SDL_RenderPresent"));
    if (real) real(renderer);
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    if (notes().size() < notes().capacity()) notes().push_back({t.tv_sec * 1000000000LL + t.tv_nsec, residentBytes()});
}
