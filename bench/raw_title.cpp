// The start-up floor: a raw SDL2 program that opens the game's window the
// way the game does, loads the title screen's images, draws and shows them
// once and exits. process_bench times it against the game.
//
//   raw_title ASSET_DIR

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: raw_title ASSET_DIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER) != 0) return 1;
    IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG);
    SDL_Rect usable{0, 0, 640, 960};
    SDL_GetDisplayUsableBounds(0, &usable);
    const int h = std::min(960, static_cast<int>(usable.h * 0.85)), w = h * 2 / 3;
    SDL_Window* win = SDL_CreateWindow("Kavessa Trivia", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                                       SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_RESIZABLE);
    if (!win) return 1;
    SDL_Renderer* r = SDL_CreateRenderer(win, -1, SDL_RENDERER_ACCELERATED);
    if (!r) r = SDL_CreateRenderer(win, -1, SDL_RENDERER_SOFTWARE);
    if (!r) return 1;
    int dw = 0, dh = 0;
    SDL_GetRendererOutputSize(r, &dw, &dh);
    // The 800 x 1200 content area, its density and the images for it.
    const double cw = 800, ch = 1200, scale = std::min(dw / cw, dh / ch);
    const double offX = (dw - cw * scale) / 2, offY = (dh - ch * scale) / 2;
    const std::string suffix = scale >= 1.3 ? "@2x" : "";
    struct Item {
        const char* name;
        const char* ext;
        double cx, cy, w, h, opacity;
    };
    const Item items[] = {
        {"startPage", ".png", 400, 600, 800, 1200, 0.8}, {"title", ".png", 400, 590, 800, 1200, 1},
        {"lorvik5", ".jpg", 400, 600, 800, 1200, 0.2},   {"start", ".png", 400, 1000, 400, 120, 1},
        {"email", ".png", 715, 930, 70, 70, 1},          {"text", ".png", 715, 1070, 70, 70, 1},
    };
    SDL_Texture* tex[6] = {};
    SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
    SDL_RenderClear(r);
    for (int i = 0; i < 6; ++i) {
        const Item& it = items[i];
        tex[i] = IMG_LoadTexture(r, (dir + "/" + it.name + suffix + it.ext).c_str());
        if (!tex[i]) return 1;
        SDL_SetTextureBlendMode(tex[i], SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(tex[i], SDL_ScaleModeLinear);
        SDL_SetTextureAlphaMod(tex[i], static_cast<Uint8>(it.opacity * 255));
        const SDL_FRect dst{static_cast<float>(offX + (it.cx - it.w / 2) * scale),
                            static_cast<float>(offY + (it.cy - it.h / 2) * scale), static_cast<float>(it.w * scale),
                            static_cast<float>(it.h * scale)};
        SDL_RenderCopyF(r, tex[i], nullptr, &dst);
    }
    SDL_RenderPresent(r);
    for (SDL_Texture* t : tex) SDL_DestroyTexture(t);
    SDL_DestroyRenderer(r);
    SDL_DestroyWindow(win);
    IMG_Quit();
    SDL_Quit();
    return 0;
}
