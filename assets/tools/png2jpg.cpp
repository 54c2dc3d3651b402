// png2jpg: turns a rendered backdrop PNG into a JPEG.
// Full-screen pictures ship as JPEG because they are opaque and much smaller that way.
//
//   png2jpg in.png out.jpg [quality]     (quality 1..100, default 90)

#define SDL_MAIN_HANDLED
#include <SDL.h>
#include <SDL_image.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc < 3 || argc > 4) {
        std::fprintf(stderr, "usage: %s in.png out.jpg [quality]\n", argv[0]);
        return 2;
    }
    const int quality = argc == 4 ? std::atoi(argv[3]) : 90;

    IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG);
    SDL_Surface* png = IMG_Load(argv[1]);
    if (!png) {
        std::fprintf(stderr, "png2jpg: cannot read %s: %s\n", argv[1], IMG_GetError());
        return 1;
    }
    // JPEG has no alpha channel; the backdrops are opaque, so dropping it loses nothing.
    SDL_Surface* rgb = SDL_ConvertSurfaceFormat(png, SDL_PIXELFORMAT_RGB24, 0);
    SDL_FreeSurface(png);
    if (!rgb || IMG_SaveJPG(rgb, argv[2], quality) != 0) {
        std::fprintf(stderr, "png2jpg: cannot write %s: %s\n", argv[2], SDL_GetError());
        std::remove(argv[2]);  // a half-written file would look up to date to the build
        return 1;
    }
    SDL_FreeSurface(rgb);
    IMG_Quit();
    return 0;
}
