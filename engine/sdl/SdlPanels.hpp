#pragma once
// Rounded rectangles on SDL's software renderer, the pixels it would give
// them, drawn faster. SDL fills each triangle of a fan into a fresh surface
// the size of its bounding box (those of a fan overlap nearly the whole
// rectangle, 44 times), then blends it in. Each pixel lies in exactly one
// triangle (SdlFan), so one texture holding every covered pixel, blended
// the same way, gives the same picture; kept once per fan, it is only
// recoloured. At full alpha the covered pixels are filled unblended; a
// translucent one drawn on the window is blended here (SdlBlend).

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/sdl/SdlHandles.hpp"

namespace engine {

class SdlPanels {
public:
    // Draws with r (software) into pictures of format, the window's and
    // its layer's.
    SdlPanels(SDL_Renderer* r, std::uint32_t format);

    // Draws a fan of triangles (the centre, then the rim, as SDL takes them:
    // each (0, i, i + 1) and (0, n, 1)) in colour c on an output of outW x
    // outH pixels; false when it is left to SDL's own geometry.
    bool draw(const std::vector<SDL_Vertex>& fan, SDL_Color c, int outW, int outH, std::uint64_t frame);
    // Frees the panels no frame has drawn since frame - stale.
    void dropUnused(std::uint64_t frame, std::uint64_t stale);

private:
    struct Key {
        std::vector<int> verts;  // the fan's corners as SDL takes them, in whole pixels
        friend bool operator==(const Key&, const Key&) = default;
    };
    struct Hash {
        std::size_t operator()(const Key& k) const {
            std::size_t h = 0;
            for (int v : k.verts) h = h * 31 + std::hash<int>()(v);
            return h;
        }
    };
    struct Panel {
        using Runs = std::vector<std::pair<int, int>>;  // covered pixels [first, last) of a row
        // Where rows of the texture go in the box: rows alike, as the straight
        // middle of a rounded rectangle, come from one band of the texture,
        // blitted as often as it takes.
        struct Piece {
            int from = 0, to = 0, rows = 0;
        };
        sdl::TexturePtr tex;               // the covered pixels in the fill's colour, the rest clear
        bool covered = false;              // rows worked out; false: left to SDL
        int x0 = 0, y0 = 0, w = 0, h = 0;  // the box in the output
        std::vector<Runs> texRows;         // what each row of the texture covers
        std::vector<Piece> pieces;
        std::vector<SDL_Rect> rects;  // the covered pixels as rectangles in the output, once worked out
        Uint32 color = 0;             // what tex holds now
        bool filled = false;
        std::uint64_t lastFrame = 0;
    };

    static void coveredRects(Panel& e);
    static void cut(Panel& e, std::vector<Panel::Runs>& rows);
    void fillOpaque(Panel& e, SDL_Color c);
    bool blendOnWindow(Panel& e, SDL_Color c, int outW, int outH);
    bool fillPanel(Panel& e, SDL_Color c);

    SDL_Renderer* renderer_;
    std::uint32_t format_;
    const bool sameBlend_;
    std::unordered_map<Key, Panel, Hash> panels_;
    std::vector<std::pair<float, float>> corners_;  // scratch for a panel's coverage
    std::unique_ptr<SDL_PixelFormat, void (*)(SDL_PixelFormat*)> texFormat_{nullptr, SDL_FreeFormat};
};

// The software renderer's own picture, when code of ours may read and write
// its pixels as SDL does: the window's surface, in format (without alpha),
// outW x outH, drawn through no viewport, clip or scale; null otherwise.
SDL_Surface* softwareWindowSurface(SDL_Renderer* r, std::uint32_t format, int outW, int outH);

}  // namespace engine
