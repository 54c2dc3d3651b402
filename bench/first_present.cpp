// Preloaded into a program (LD_PRELOAD) to end it the moment its first
// frame is shown: SDL_RenderPresent runs once, then the process exits at
// once, with no tear-down. process_bench times the game and raw_title from
// their start to that moment alike.

#include <dlfcn.h>
#include <unistd.h>

struct SDL_Renderer;

extern "C" void SDL_RenderPresent(SDL_Renderer* renderer) {
    using Present = void (*)(SDL_Renderer*);
    if (auto real = reinterpret_cast<Present>(dlsym(RTLD_NEXT, "SDL_RenderPresent"))) real(renderer);
    _exit(0);
}
