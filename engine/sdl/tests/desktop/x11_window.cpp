// The X window behind an SDL window, for xdotool and xprop. Apart from the
// tests, since Xlib's macros (None, Status, ...) break GoogleTest's names.

#include <SDL.h>
#include <SDL_syswm.h>

unsigned long x11Window(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return 0;
    return info.info.x11.window;
}
