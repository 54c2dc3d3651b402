// The browser floor for a frame of the game: a raw SDL2 WebAssembly page that
// draws a given list of objects (images, texts, rounded rectangles, as the
// game's dump shows them at one moment) every animation frame, the way a
// hand-written SDL2 program would: textures loaded once, then a clear, one
// copy or one geometry call per object and a present. The frame benchmark
// gives it the game's busiest success-screen frame and times its frame
// callbacks against the game's.
//
// The list comes from window.rawScene.items (set before the page loads),
// one object a line, positions in content units (centres) and placement
// already composed with every ancestor's:
//   content W H
//   image FILE CX CY W H SX SY OPACITY R G B
//   text FONTFILE SIZE WRAP CX CY SX SY OPACITY R G B TEXT...
//   rect CX CY W H SX SY OPACITY R G B RADIUS
// Files are fetched relative to the page. It publishes window.rawScene.frames
// (frames drawn) and .objects (objects drawn a frame).

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>
#include <emscripten.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/sdl/SdlFan.hpp"

namespace {

struct Entry {
    std::string kind, file, text;
    double size = 0, wrap = 0, cx = 0, cy = 0, w = 0, h = 0, sx = 1, sy = 1, opacity = 1, r = 1, g = 1, b = 1,
           radius = 0;
};

struct Item {
    SDL_Texture* tex = nullptr;  // none: a rounded rectangle
    SDL_FRect dst{};
    SDL_Color mod{255, 255, 255, 255};
    SDL_RendererFlip flip = SDL_FLIP_NONE;
    std::vector<SDL_Vertex> verts;
    std::vector<int> indices;
};

struct Page {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    double contentW = 800, contentH = 1200;
    std::vector<Entry> entries;
    std::map<std::string, std::string> files;  // fetched bytes by name
    int pending = 0;
    bool failed = false, built = false;
    std::vector<Item> items;
    int frames = 0;
};

Page page;

// clang-format off
EM_JS(char*, sceneText, (), {
    const s = (window.rawScene && window.rawScene.items) || "";
    return allocateUTF8(s);
});
EM_JS(void, publish, (int frames, int objects), {
    const p = window.rawScene = window.rawScene || {};
    p.frames = frames; p.objects = objects;
});
// clang-format on

Uint8 byte(double v) { return static_cast<Uint8>(std::clamp(v, 0.0, 1.0) * 255); }

void parse(const std::string& text) {
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream l(line);
        Entry s;
        l >> s.kind;
        if (s.kind == "content") {
            l >> page.contentW >> page.contentH;
            continue;
        }
        if (s.kind == "image") {
            l >> s.file >> s.cx >> s.cy >> s.w >> s.h >> s.sx >> s.sy >> s.opacity >> s.r >> s.g >> s.b;
        } else if (s.kind == "text") {
            l >> s.file >> s.size >> s.wrap >> s.cx >> s.cy >> s.sx >> s.sy >> s.opacity >> s.r >> s.g >> s.b;
            std::getline(l >> std::ws, s.text);
        } else if (s.kind == "rect") {
            l >> s.cx >> s.cy >> s.w >> s.h >> s.sx >> s.sy >> s.opacity >> s.r >> s.g >> s.b >> s.radius;
        } else {
            continue;
        }
        if (!l.fail()) page.entries.push_back(s);
    }
}

void onFile(void* arg, void* data, int size) {
    auto* name = static_cast<std::string*>(arg);
    page.files[*name].assign(static_cast<const char*>(data), static_cast<std::size_t>(size));
    --page.pending;
    delete name;
}

void onFileError(void* arg) {
    auto* name = static_cast<std::string*>(arg);
    std::fprintf(stderr, "raw scene: cannot fetch %s\n", name->c_str());
    page.failed = true;
    --page.pending;
    delete name;
}

SDL_RWops* bytesOf(const std::string& name) {
    const std::string& b = page.files[name];
    return SDL_RWFromConstMem(b.data(), static_cast<int>(b.size()));
}

// Textures once, and every object laid out in the canvas's pixels.
void build(int dw, int dh) {
    const double scale = std::min(dw / page.contentW, dh / page.contentH);
    const double offX = (dw - page.contentW * scale) / 2, offY = (dh - page.contentH * scale) / 2;
    std::map<std::string, SDL_Texture*> textures;
    for (const Entry& s : page.entries) {
        Item it;
        const float cx = static_cast<float>(offX + s.cx * scale), cy = static_cast<float>(offY + s.cy * scale);
        if (s.kind == "rect") {
            const float hw = static_cast<float>(std::abs(s.w * s.sx) * scale / 2);
            const float hh = static_cast<float>(std::abs(s.h * s.sy) * scale / 2);
            const float rad = std::min({static_cast<float>(s.radius * std::abs(s.sx) * scale), hw, hh});
            const SDL_Color c{byte(s.r), byte(s.g), byte(s.b), byte(s.opacity)};
            engine::roundedRectFan(cx, cy, hw, hh, rad, c, it.verts, it.indices);
            page.items.push_back(std::move(it));
            continue;
        }
        int tw = 0, th = 0;
        if (s.kind == "text") {
            const int px = std::max(1, static_cast<int>(std::lround(s.size * scale)));
            TTF_Font* f = TTF_OpenFontRW(bytesOf(s.file), 1, px);
            const Uint32 wrap = s.wrap > 0 ? static_cast<Uint32>(std::lround(s.wrap * scale)) : 0;
            SDL_Surface* surf =
                f ? TTF_RenderUTF8_Blended_Wrapped(f, s.text.c_str(), {255, 255, 255, 255}, wrap) : nullptr;
            if (f) TTF_CloseFont(f);
            if (!surf) continue;
            it.tex = SDL_CreateTextureFromSurface(page.renderer, surf);
            SDL_FreeSurface(surf);
            SDL_SetTextureBlendMode(it.tex, SDL_BLENDMODE_BLEND);
            SDL_QueryTexture(it.tex, nullptr, nullptr, &tw, &th);
            const float w = tw * std::abs(static_cast<float>(s.sx)), h = th * std::abs(static_cast<float>(s.sy));
            it.dst = {cx - w / 2, cy - h / 2, w, h};
        } else {
            SDL_Texture*& t = textures[s.file];
            if (!t) {
                t = IMG_LoadTexture_RW(page.renderer, bytesOf(s.file), 1);
                if (!t) continue;
                SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
                SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
            }
            it.tex = t;
            const double w = std::abs(s.w * s.sx) * scale, h = std::abs(s.h * s.sy) * scale;
            it.dst = {static_cast<float>(cx - w / 2), static_cast<float>(cy - h / 2), static_cast<float>(w),
                      static_cast<float>(h)};
        }
        it.mod = {byte(s.r), byte(s.g), byte(s.b), byte(s.opacity)};
        int flip = SDL_FLIP_NONE;
        if (s.sx < 0) flip |= SDL_FLIP_HORIZONTAL;
        if (s.sy < 0) flip |= SDL_FLIP_VERTICAL;
        it.flip = static_cast<SDL_RendererFlip>(flip);
        page.items.push_back(std::move(it));
    }
    page.built = true;
}

void draw() {
    SDL_SetRenderDrawColor(page.renderer, 0, 0, 0, 255);
    SDL_RenderClear(page.renderer);
    for (const Item& it : page.items) {
        if (!it.tex) {
            SDL_RenderGeometry(page.renderer, nullptr, it.verts.data(), static_cast<int>(it.verts.size()),
                               it.indices.data(), static_cast<int>(it.indices.size()));
            continue;
        }
        SDL_SetTextureColorMod(it.tex, it.mod.r, it.mod.g, it.mod.b);
        SDL_SetTextureAlphaMod(it.tex, it.mod.a);
        if (it.flip == SDL_FLIP_NONE) {
            SDL_RenderCopyF(page.renderer, it.tex, nullptr, &it.dst);
        } else {
            SDL_RenderCopyExF(page.renderer, it.tex, nullptr, &it.dst, 0, nullptr, it.flip);
        }
    }
    SDL_RenderPresent(page.renderer);
    ++page.frames;
    publish(page.frames, static_cast<int>(page.items.size()));
}

// Every frame draws the whole list, as every frame of an animation would.
void frame() {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
    }
    if (page.pending > 0 || page.failed) return;
    if (!page.built) {
        int w = 0, h = 0;
        SDL_GetRendererOutputSize(page.renderer, &w, &h);
        build(w, h);
    }
    draw();
}

}  // namespace

int main() {
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0 || TTF_Init() != 0) {
        std::fprintf(stderr, "raw scene: %s\n", SDL_GetError());
        return 1;
    }
    IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG);
    page.window = SDL_CreateWindow("Kavessa Trivia", 0, 0, 400, 600, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    page.renderer = page.window ? SDL_CreateRenderer(page.window, -1, SDL_RENDERER_ACCELERATED) : nullptr;
    if (!page.renderer) {
        std::fprintf(stderr, "raw scene: %s\n", SDL_GetError());
        return 1;
    }
    char* text = sceneText();
    parse(text ? text : "");
    std::free(text);
    std::vector<std::string> wanted;
    for (const Entry& s : page.entries) {
        if (!s.file.empty() && std::find(wanted.begin(), wanted.end(), s.file) == wanted.end())
            wanted.push_back(s.file);
    }
    page.pending = static_cast<int>(wanted.size());
    for (const std::string& f : wanted) emscripten_async_wget_data(f.c_str(), new std::string(f), onFile, onFileError);
    emscripten_set_main_loop(frame, 0, 0);
    return 0;
}
