// The raw SDL2 floor for start-up and memory: a program that opens the
// game's window the way the game does, loads the title screen's images,
// draws and shows them once and exits. process_bench times it against the
// game, and with --all (every image a whole game shows, each drawn once)
// weighs its peak memory against the game's.
//
//   raw_title ASSET_DIR [WxH] [--all]
//
// WxH: a window with that drawable size, as the game's --screen; without
// it, the game's default window.

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/display/ImageFiles.hpp"

int main(int argc, char** argv) {
    std::string dir;
    int sw = 0, sh = 0;
    bool all = false;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--all")) {
            all = true;
        } else if (std::strchr(argv[i], 'x') && std::sscanf(argv[i], "%dx%d", &sw, &sh) == 2) {
        } else if (dir.empty()) {
            dir = argv[i];
        } else {
            dir.clear();
            break;
        }
    }
    if (dir.empty()) {
        std::fprintf(stderr, "usage: raw_title ASSET_DIR [WxH] [--all]\n");
        return 2;
    }
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER) != 0) return 1;
    IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG);
    int w = sw, h = sh;
    if (w <= 0 || h <= 0) {
        SDL_Rect usable{0, 0, 640, 960};
        SDL_GetDisplayUsableBounds(0, &usable);
        h = std::min(960, static_cast<int>(usable.h * 0.85));
        w = h * 2 / 3;
    }
    SDL_Window* win = SDL_CreateWindow("Kavessa Trivia", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                                       SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_RESIZABLE);
    if (!win) return 1;
    SDL_Renderer* r = SDL_CreateRenderer(win, -1, SDL_RENDERER_ACCELERATED);
    if (!r) r = SDL_CreateRenderer(win, -1, SDL_RENDERER_SOFTWARE);
    if (!r) return 1;
    SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
    int dw = 0, dh = 0;
    SDL_GetRendererOutputSize(r, &dw, &dh);
    // The content area (800 units across, or 1200 down on a wider screen),
    // its density and the images for it.
    const double aspect = static_cast<double>(std::max(dw, dh)) / std::min(dw, dh);
    const double cw = aspect > 1.5 ? 800 : std::ceil(1200 / aspect), ch = aspect < 1.5 ? 1200 : std::ceil(800 * aspect);
    const double scale = std::min(dw / cw, dh / ch);
    const double offX = (dw - cw * scale) / 2, offY = (dh - ch * scale) / 2;
    const std::string suffix = scale >= 1.3 ? "@2x" : "";
    struct Item {
        const char* name;
        const char* ext;
        double cx, cy, w, h, opacity;
    };
    // The file the game loads for an image drawn at w x h: the nearest
    // shape's at this density, else the density variant, else the plain
    // file (the game's own rule, so both load the same pixels).
    auto exists = [&](const std::string& f) {
        std::FILE* in = std::fopen((dir + "/" + f).c_str(), "rb");
        if (in) std::fclose(in);
        return in != nullptr;
    };
    auto fileFor = [&](const Item& it) {
        return engine::chooseImageFile(std::string(it.name) + it.ext, suffix, it.w, it.h, exists);
    };
    // The title screen as the game lays it out, bottom to top.
    std::vector<Item> items = {
        {"startPage", ".png", cw / 2, ch / 2, cw, ch, 0.8}, {"title", ".png", cw / 2, ch / 2 - 10, cw, ch, 1},
        {"lorvik5", ".jpg", cw / 2, ch / 2, cw, ch, 0.2},   {"start", ".png", cw / 2, ch - 200, 400, 120, 1},
        {"email", ".png", cw - 85, ch - 270, 70, 70, 1},    {"text", ".png", cw - 85, ch - 130, 70, 70, 1},
    };
    if (all) {
        // And every other image of a game, each drawn once where it goes.
        for (const char* n : {"lorvik1", "lorvik2", "lorvik3", "lorvik4", "env1"}) {
            items.push_back({n, ".jpg", cw / 2, ch / 2, cw, ch, 0.4});
        }
        for (const char* n : {"template", "skips", "removes", "hints", "next1", "Star-Active", "Star-Inactive"}) {
            items.push_back({n, ".png", cw / 2, ch / 2, 120, 120, 1});
        }
    }
    std::vector<SDL_Texture*> tex;
    SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
    SDL_RenderClear(r);
    for (const Item& it : items) {
        SDL_Texture* t = IMG_LoadTexture(r, (dir + "/" + fileFor(it)).c_str());
        if (!t) return 1;
        tex.push_back(t);
        SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
        SDL_SetTextureAlphaMod(t, static_cast<Uint8>(it.opacity * 255));
        const SDL_FRect dst{static_cast<float>(offX + (it.cx - it.w / 2) * scale),
                            static_cast<float>(offY + (it.cy - it.h / 2) * scale), static_cast<float>(it.w * scale),
                            static_cast<float>(it.h * scale)};
        SDL_RenderCopyF(r, t, nullptr, &dst);
    }
    SDL_RenderPresent(r);
    for (SDL_Texture* t : tex) SDL_DestroyTexture(t);
    SDL_DestroyRenderer(r);
    SDL_DestroyWindow(win);
    IMG_Quit();
    SDL_Quit();
    return 0;
}
