#pragma once
// The SDL side of SdlPlatform, shared by its source files only.

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <unordered_map>
#include <vector>

#include "engine/sdl/SdlPlatform.hpp"

namespace engine {

namespace sdldetail {

struct Texture {
    SDL_Texture* tex = nullptr;
    int w = 0, h = 0;
};

struct TextTexture {
    std::uint64_t revision = ~0ull;
    int px = 0;
    Texture t;
    std::uint64_t lastFrame = 0;
};

inline std::uint64_t key(Handle h) { return (static_cast<std::uint64_t>(h.index) << 32) | h.generation; }

// One object as a frame drew it: what it was and where. Any edit of the
// object bumps its revision, and a change of an ancestor shows in the
// placement, so an equal entry in the next frame draws the same pixels.
struct Drawn {
    const Node* node = nullptr;  // valid during its own frame only
    Handle self;
    std::uint64_t revision = 0;
    Placement p;

    bool same(const Drawn& o) const {
        return self == o.self && revision == o.revision && p.x == o.p.x && p.y == o.p.y &&
               p.scaleX == o.p.scaleX && p.scaleY == o.p.scaleY && p.opacity == o.p.opacity;
    }
};

// An image at one drawn size (and mirroring), made once.
struct SpriteKey {
    SDL_Texture* image = nullptr;
    int w = 0, h = 0, flip = 0;
    friend bool operator==(const SpriteKey&, const SpriteKey&) = default;
};
struct SpriteHash {
    std::size_t operator()(const SpriteKey& k) const {
        return std::hash<const void*>()(k.image) ^ (static_cast<std::size_t>(k.w) * 0x9e3779b1u) ^
               (static_cast<std::size_t>(k.h) << 20) ^ (static_cast<std::size_t>(k.flip) << 40);
    }
};
struct Sprite {
    Texture t;
    std::uint64_t lastFrame = 0;
};

// The settled bottom of the picture, drawn once into a texture of the
// output's size: the first `held` objects of the frame that made it.
struct Layer {
    SDL_Texture* tex = nullptr;
    const Stage* stage = nullptr;
    int w = 0, h = 0;
    double scale = 0, offX = 0, offY = 0;
    std::vector<Drawn> held;
};

// Words split at single spaces; a run of spaces stays with the word after
// it, so "Zero!  Start" keeps its two spaces when both words share a line.
inline std::vector<std::string> splitWords(const std::string& s) {
    std::vector<std::string> out;
    std::string cur;  // the extra spaces before a word, then the word
    for (char c : s) {
        const bool inWord = cur.find_first_not_of(' ') != std::string::npos;
        if (c == ' ' && inWord) {
            out.push_back(cur);
            cur.clear();
        } else if (c != ' ' || !out.empty()) {
            cur += c;  // spaces before the first word are dropped
        }
    }
    if (cur.find_first_not_of(' ') != std::string::npos) out.push_back(cur);
    return out;
}

}  // namespace sdldetail

using namespace sdldetail;

struct SdlPlatform::Impl {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    bool headless = false;
    std::string assetDir;
    std::map<std::string, std::string> fontFiles;
    std::map<std::pair<std::string, int>, TTF_Font*> fonts;
    std::set<std::string> fontsTold;  // fonts whose failure the console has heard of
    std::unordered_map<std::string, Texture> images;
    std::unordered_map<std::uint64_t, TextTexture> texts;
    std::unordered_map<SpriteKey, Sprite, SpriteHash> sprites;
    bool software = false;  // SDL's software renderer, blitting surfaces
    std::vector<Uint32> pixels;  // scratch for mirroring a sprite
    std::vector<SDL_Vertex> verts;
    std::vector<int> indices;
    double cw = 800, ch = 1200;
    double scale = 1, offX = 0, offY = 0;
    int outW = 0, outH = 0;  // the output in pixels, as layout() found it
    std::uint64_t frame = 0;
    EventLog* log = nullptr;

    // What stays put from frame to frame is drawn once into the layer and
    // the layer copied in each frame: full-screen scaled backdrops cost a
    // software renderer most of a frame. Off: every object every frame.
    bool layerCache = true;
    bool layerBroken = false;  // no render targets here: never try again
    Uint32 layerFormat = SDL_PIXELFORMAT_ARGB8888;
    Layer layer;
    std::vector<Drawn> drawn, lastDrawn;  // this frame's objects and the last one's
    std::size_t lastSettled = 0;          // bottom objects last frame shared with the one before
    std::size_t fromLayer = 0;            // bottom objects this frame took from the layer

    void say(const std::string& s) {
        if (log) {
            log->console(s);
        } else {
            SDL_Log("%s", s.c_str());
        }
    }

    void layout() {
        SDL_GetRendererOutputSize(renderer, &outW, &outH);
        const int dw = outW, dh = outH;
        scale = std::min(dw / cw, dh / ch);
        offX = (dw - cw * scale) / 2;
        offY = (dh - ch * scale) / 2;
    }

    TTF_Font* font(const std::string& name, int px) {
        auto k = std::make_pair(name, px);
        if (auto it = fonts.find(k); it != fonts.end()) return it->second;
        TTF_Font* f = nullptr;
        auto file = fontFiles.find(name);
        if (file != fontFiles.end()) f = TTF_OpenFont((assetDir + "/" + file->second).c_str(), px);
        // A font that fails fails at every size: said once, not per size.
        if (!f && fontsTold.insert(name).second) {
            say(file == fontFiles.end() ? "font: no file for \"" + name + "\""
                                        : "font: cannot open " + file->second + ": " + TTF_GetError());
        }
        fonts[k] = f;  // a failure is remembered, not retried every frame
        return f;
    }

    // Greedy word wrap at wrapPx; explicit newlines always break.
    std::vector<std::string> lines(TTF_Font* f, const std::string& text, std::optional<double> wrapPx) {
        std::vector<std::string> out;
        std::size_t pos = 0;
        while (true) {
            std::size_t nl = text.find('\n', pos);
            std::string para = text.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
            if (!wrapPx) {
                out.push_back(para);
            } else {
                std::string cur;
                for (const auto& word : splitWords(para)) {
                    const std::string bare = word.substr(word.find_first_not_of(' '));
                    std::string trial = cur.empty() ? bare : cur + " " + word;
                    int tw = 0, th = 0;
                    TTF_SizeUTF8(f, trial.c_str(), &tw, &th);
                    if (!cur.empty() && tw > *wrapPx) {
                        out.push_back(cur);
                        cur = bare;  // a new line starts at the word, not at its spaces
                    } else {
                        cur = trial;
                    }
                }
                out.push_back(cur);
            }
            if (nl == std::string::npos) break;
            pos = nl + 1;
        }
        return out;
    }

    const Texture* image(const std::string& file) {
        auto it = images.find(file);
        if (it != images.end()) return it->second.tex ? &it->second : nullptr;
        Texture t;
        SDL_RWops* rw = SDL_RWFromFile((assetDir + "/" + file).c_str(), "rb");
        if (rw) t.tex = IMG_LoadTexture_RW(renderer, rw, 1);
        if (t.tex) {
            SDL_QueryTexture(t.tex, nullptr, nullptr, &t.w, &t.h);
            SDL_SetTextureBlendMode(t.tex, SDL_BLENDMODE_BLEND);
        } else {
            say("image: cannot load " + file + ": " + IMG_GetError());
        }
        auto& slot = images[file] = t;
        return slot.tex ? &slot : nullptr;
    }

    const Texture* text(const Node& n) {
        const int px = std::max(1, static_cast<int>(std::lround(n.size * scale)));
        auto& e = texts[key(n.self)];
        e.lastFrame = frame;
        if (e.revision == n.revision && e.px == px) return e.t.tex ? &e.t : nullptr;
        if (e.t.tex) SDL_DestroyTexture(e.t.tex);
        e.t = {};
        e.revision = n.revision;
        e.px = px;
        TTF_Font* f = font(n.font, px);
        if (!f || n.text.empty()) return nullptr;
        std::optional<double> wrapPx;
        if (n.wrap) wrapPx = *n.wrap * scale;
        auto ls = lines(f, n.text, wrapPx);
        const SDL_Color white{255, 255, 255, 255};
        const int skip = TTF_FontLineSkip(f);
        int width = wrapPx ? static_cast<int>(std::ceil(*wrapPx)) : 0;
        std::vector<SDL_Surface*> rendered;
        for (const auto& l : ls) {
            SDL_Surface* s = l.empty() ? nullptr : TTF_RenderUTF8_Blended(f, l.c_str(), white);
            rendered.push_back(s);
            if (s && !wrapPx) width = std::max(width, s->w);
        }
        const int height = std::max(1, static_cast<int>(ls.size()) * skip);
        SDL_Surface* all = SDL_CreateRGBSurfaceWithFormat(0, std::max(1, width), height, 32, SDL_PIXELFORMAT_ARGB8888);
        // White with no alpha underneath keeps the glyph edges from darkening.
        SDL_FillRect(all, nullptr, SDL_MapRGBA(all->format, 255, 255, 255, 0));
        int y = 0;
        for (SDL_Surface* s : rendered) {
            if (s) {
                SDL_SetSurfaceBlendMode(s, SDL_BLENDMODE_BLEND);
                int x = n.align == Align::Left ? 0 : n.align == Align::Right ? width - s->w : (width - s->w) / 2;
                SDL_Rect dst{x, y, s->w, s->h};
                SDL_BlitSurface(s, nullptr, all, &dst);
                SDL_FreeSurface(s);
            }
            y += skip;
        }
        e.t.tex = SDL_CreateTextureFromSurface(renderer, all);
        e.t.w = all->w;
        e.t.h = all->h;
        SDL_FreeSurface(all);
        if (e.t.tex) {
            SDL_SetTextureBlendMode(e.t.tex, SDL_BLENDMODE_BLEND);
            SDL_SetTextureScaleMode(e.t.tex, SDL_ScaleModeLinear);
        }
        return e.t.tex ? &e.t : nullptr;
    }

    void roundedRect(const Node& n, const Placement& p) {
        const float cx = static_cast<float>(offX + p.x * scale), cy = static_cast<float>(offY + p.y * scale);
        const float hw = static_cast<float>(std::abs(n.width * p.scaleX) * scale / 2);
        const float hh = static_cast<float>(std::abs(n.height * p.scaleY) * scale / 2);
        const float r = std::min({static_cast<float>(n.radius * std::abs(p.scaleX) * scale), hw, hh});
        const SDL_Color c{static_cast<Uint8>(n.fill.r * 255), static_cast<Uint8>(n.fill.g * 255),
                          static_cast<Uint8>(n.fill.b * 255), static_cast<Uint8>(std::clamp(p.opacity, 0.0, 1.0) * 255)};
        constexpr int kSeg = 10;
        verts.clear();
        indices.clear();
        verts.push_back({{cx, cy}, c, {0, 0}});
        const float corners[4][2] = {{cx + hw - r, cy - hh + r}, {cx + hw - r, cy + hh - r},
                                     {cx - hw + r, cy + hh - r}, {cx - hw + r, cy - hh + r}};
        for (int k = 0; k < 4; ++k) {
            for (int i = 0; i <= kSeg; ++i) {
                double a = (-90.0 + 90.0 * k + 90.0 * i / kSeg) * M_PI / 180.0;
                verts.push_back({{corners[k][0] + r * static_cast<float>(std::cos(a)),
                                  corners[k][1] + r * static_cast<float>(std::sin(a))},
                                 c,
                                 {0, 0}});
            }
        }
        const int rim = static_cast<int>(verts.size()) - 1;
        for (int i = 0; i < rim; ++i) {
            indices.push_back(0);
            indices.push_back(1 + i);
            indices.push_back(1 + (i + 1) % rim);
        }
        SDL_RenderGeometry(renderer, nullptr, verts.data(), static_cast<int>(verts.size()), indices.data(),
                           static_cast<int>(indices.size()));
    }

    void draw(const Node& n, const Placement& p) {
        if (n.type == NodeType::Rect) {
            roundedRect(n, p);
            return;
        }
        const Texture* t = n.type == NodeType::Text ? text(n) : image(n.file);
        if (!t) return;
        double dw, dh;
        if (n.type == NodeType::Text) {
            dw = t->w * std::abs(p.scaleX) * (n.wrap ? 1.0 : 1.0);
            dh = t->h * std::abs(p.scaleY);
        } else {
            dw = std::abs(n.width * p.scaleX) * scale;
            dh = std::abs(n.height * p.scaleY) * scale;
            // Drawn larger than its pixels: nearest; smaller: linear.
            const bool magnified = dw * dh > static_cast<double>(t->w) * t->h;
            const Filter f = magnified ? n.magFilter : n.minFilter;
            SDL_SetTextureScaleMode(t->tex, f == Filter::Nearest ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
        }
        const double cx = offX + p.x * scale, cy = offY + p.y * scale;
        SDL_FRect dst{static_cast<float>(cx - dw / 2), static_cast<float>(cy - dh / 2), static_cast<float>(dw),
                      static_cast<float>(dh)};
        int flip = SDL_FLIP_NONE;
        if (p.scaleX < 0) flip |= SDL_FLIP_HORIZONTAL;
        if (p.scaleY < 0) flip |= SDL_FLIP_VERTICAL;
        SDL_Texture* tex = t->tex;
        if (n.type != NodeType::Text && software) {
            if (const Texture* s = sprite(*t, dst, flip)) {
                tex = s->tex;
                flip = SDL_FLIP_NONE;
            }
        }
        Color mod = n.type == NodeType::Text ? n.color : n.tint.value_or(Color{1, 1, 1});
        SDL_SetTextureColorMod(tex, static_cast<Uint8>(mod.r * 255), static_cast<Uint8>(mod.g * 255),
                               static_cast<Uint8>(mod.b * 255));
        SDL_SetTextureAlphaMod(tex, static_cast<Uint8>(std::clamp(p.opacity, 0.0, 1.0) * 255));
        SDL_RenderCopyExF(renderer, tex, nullptr, &dst, 0, nullptr, static_cast<SDL_RendererFlip>(flip));
    }

    // The software renderer scales an image, or mirrors it, into a new
    // surface every time it draws it, then blits that: in a frame of the
    // success screen that is a hundred surfaces made and freed. A sprite is
    // that surface kept: the image scaled the same way once, mirrored pixel
    // for pixel, and blitted unscaled with the same colour and alpha, so the
    // pixels come out the same. Kept only for what costs no more than a
    // quarter of the screen; bigger images are drawn as they are.
    // On success dst is resized to the sprite's own size.
    const Texture* sprite(const Texture& image, SDL_FRect& dst, int flip) {
        const int w = static_cast<int>(dst.w), h = static_cast<int>(dst.h);
        if (w <= 0 || h <= 0 || (w == image.w && h == image.h && !flip)) return nullptr;
        SDL_ScaleMode mode = SDL_ScaleModeLinear;
        Uint32 format = 0;
        SDL_GetTextureScaleMode(image.tex, &mode);
        SDL_QueryTexture(image.tex, &format, nullptr, nullptr, nullptr);
        // Scaled by nearest neighbour while blending, SDL steps through the
        // image its own way: only a plain copy is the same there.
        if (mode != SDL_ScaleModeLinear && !flip) return nullptr;
        // SDL mirrors 32-bit images with alpha, after scaling them into ARGB.
        if (flip && (SDL_BITSPERPIXEL(format) != 32 || !SDL_ISPIXELFORMAT_ALPHA(format))) return nullptr;
        if (static_cast<double>(w) * h * 4 > static_cast<double>(outW) * outH) return nullptr;

        const SpriteKey k{image.tex, w, h, flip};
        if (auto it = sprites.find(k); it != sprites.end()) {
            it->second.lastFrame = frame;
            dst.w = static_cast<float>(w);
            dst.h = static_cast<float>(h);
            return it->second.t.tex ? &it->second.t : nullptr;
        }
        Sprite& made = sprites[k];
        made.lastFrame = frame;
        SDL_Texture* before = SDL_GetRenderTarget(renderer);
        SDL_Texture* scaled = SDL_CreateTexture(renderer, format, SDL_TEXTUREACCESS_TARGET, w, h);
        if (scaled && SDL_SetRenderTarget(renderer, scaled) == 0) {
            SDL_SetTextureBlendMode(image.tex, SDL_BLENDMODE_NONE);
            SDL_SetTextureColorMod(image.tex, 255, 255, 255);
            SDL_SetTextureAlphaMod(image.tex, 255);
            SDL_RenderCopy(renderer, image.tex, nullptr, nullptr);
            SDL_SetTextureBlendMode(image.tex, SDL_BLENDMODE_BLEND);
            if (flip) {
                pixels.resize(static_cast<std::size_t>(w) * h);
                SDL_Texture* mirrored = nullptr;
                const Uint32 argb = SDL_PIXELFORMAT_ARGB8888;
                if (SDL_RenderReadPixels(renderer, nullptr, argb, pixels.data(), w * 4) == 0) {
                    mirror(w, h, flip);
                    mirrored = SDL_CreateTexture(renderer, argb, SDL_TEXTUREACCESS_STATIC, w, h);
                    if (mirrored) SDL_UpdateTexture(mirrored, nullptr, pixels.data(), w * 4);
                }
                SDL_DestroyTexture(scaled);
                scaled = mirrored;
            }
        } else if (scaled) {
            SDL_DestroyTexture(scaled);
            scaled = nullptr;
        }
        SDL_SetRenderTarget(renderer, before);
        if (!scaled) return nullptr;  // remembered as empty: drawn as it is
        SDL_SetTextureBlendMode(scaled, SDL_BLENDMODE_BLEND);
        made.t = {scaled, w, h};
        dst.w = static_cast<float>(w);
        dst.h = static_cast<float>(h);
        return &made.t;
    }

    void mirror(int w, int h, int flip) {
        if (flip & SDL_FLIP_HORIZONTAL) {
            for (int y = 0; y < h; ++y) std::reverse(pixels.begin() + y * w, pixels.begin() + (y + 1) * w);
        }
        if (flip & SDL_FLIP_VERTICAL) {
            for (int y = 0; y < h / 2; ++y) {
                std::swap_ranges(pixels.begin() + y * w, pixels.begin() + (y + 1) * w,
                                 pixels.begin() + (h - 1 - y) * w);
            }
        }
    }

    // Draws the stage: the layer and what lies above it, or all of it.
    void drawStage(const Stage& stage) {
        drawn.clear();
        stage.draw([this](const Node& n, const Placement& p) { drawn.push_back({&n, n.self, n.revision, p}); });
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        std::size_t from = 0;
        if (layerCache && !layerBroken) from = useLayer(stage);
        fromLayer = from;
        if (from == 0) SDL_RenderClear(renderer);
        for (std::size_t i = from; i < drawn.size(); ++i) draw(*drawn[i].node, drawn[i].p);
        if (layerCache) std::swap(drawn, lastDrawn);
    }

    // How many bottom objects the layer drew this frame (0: none). The
    // layer is made, or made again to hold more, once objects at the bottom
    // have been drawn alike in three frames running, so one that changes
    // every other frame never goes in.
    std::size_t useLayer(const Stage& stage) {
        if (layer.stage != &stage) {  // another stage's objects: nothing to compare
            dropLayer();
            layer.stage = &stage;
        }
        const int dw = outW, dh = outH;
        std::size_t same = 0;
        while (same < drawn.size() && same < lastDrawn.size() && drawn[same].same(lastDrawn[same])) ++same;
        const std::size_t settled = std::min(same, lastSettled);
        lastSettled = same;

        bool valid = layer.tex && !layer.held.empty() && layer.w == dw && layer.h == dh && layer.scale == scale &&
                     layer.offX == offX && layer.offY == offY && layer.held.size() <= drawn.size();
        for (std::size_t i = 0; valid && i < layer.held.size(); ++i) valid = layer.held[i].same(drawn[i]);
        if (!valid) layer.held.clear();
        if (settled > layer.held.size() && worthALayer(settled, dw, dh) && !bake(settled, dw, dh)) {
            layer.held.clear();
        }
        if (layer.held.empty()) return 0;
        SDL_RenderCopy(renderer, layer.tex, nullptr, nullptr);
        // Texts inside the layer are still on show: keep their textures.
        for (std::size_t i = 0; i < layer.held.size(); ++i) {
            if (drawn[i].node->type != NodeType::Text) continue;
            if (auto it = texts.find(key(drawn[i].self)); it != texts.end()) it->second.lastFrame = frame;
        }
        return layer.held.size();
    }

    // Only bottoms that cover the output at least once are worth the copy.
    bool worthALayer(std::size_t n, int dw, int dh) const {
        double area = 0;
        for (std::size_t i = 0; i < n; ++i) {
            const Node& o = *drawn[i].node;
            area += std::abs(o.width * drawn[i].p.scaleX * o.height * drawn[i].p.scaleY) * scale * scale;
        }
        return area >= static_cast<double>(dw) * dh;
    }

    // Puts the bottom n objects in the layer. One that already holds the
    // first of them only has the rest drawn over it.
    bool bake(std::size_t n, int dw, int dh) {
        const std::size_t from = layer.held.size();
        if (from == 0 && (!layer.tex || layer.w != dw || layer.h != dh)) {
            if (layer.tex) SDL_DestroyTexture(layer.tex);
            layer.tex = SDL_CreateTexture(renderer, layerFormat, SDL_TEXTUREACCESS_TARGET, dw, dh);
            if (!layer.tex) {
                layerBroken = true;
                return false;
            }
            // Copied over the whole output as it is: no blending, no filter.
            SDL_SetTextureBlendMode(layer.tex, SDL_BLENDMODE_NONE);
            SDL_SetTextureScaleMode(layer.tex, SDL_ScaleModeNearest);
            layer.w = dw;
            layer.h = dh;
        }
        if (SDL_SetRenderTarget(renderer, layer.tex) != 0) {
            layerBroken = true;
            return false;
        }
        if (from == 0) SDL_RenderClear(renderer);
        for (std::size_t i = from; i < n; ++i) draw(*drawn[i].node, drawn[i].p);
        SDL_SetRenderTarget(renderer, nullptr);
        layer.scale = scale;
        layer.offX = offX;
        layer.offY = offY;
        layer.held.reserve(std::max<std::size_t>(256, drawn.capacity()));
        layer.held.assign(drawn.begin(), drawn.begin() + static_cast<std::ptrdiff_t>(n));
        return true;
    }

    void dropLayer() {
        layer.held.clear();
        lastDrawn.clear();
        lastSettled = 0;
    }

    // Frees the sprites and rendered texts no frame has drawn for three
    // seconds; both maps hold entries with a texture and a last frame.
    void dropStale() {
        dropUnused(sprites);
        dropUnused(texts);
    }

    template <class Map>
    void dropUnused(Map& m) {
        for (auto it = m.begin(); it != m.end();) {
            if (frame - it->second.lastFrame > 90) {
                if (it->second.t.tex) SDL_DestroyTexture(it->second.t.tex);
                it = m.erase(it);
            } else {
                ++it;
            }
        }
    }
};

}  // namespace engine
