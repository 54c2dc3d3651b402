#include "engine/sdl/SdlPanels.hpp"

#include <algorithm>

#include "engine/sdl/SdlBlend.hpp"
#include "engine/sdl/SdlFan.hpp"

namespace engine {

SdlPanels::SdlPanels(SDL_Renderer* r, std::uint32_t format)
    : renderer_(r), format_(format), sameBlend_(sameBlendAsSdl()) {}

bool SdlPanels::draw(const std::vector<SDL_Vertex>& fan, SDL_Color c, int outW, int outH, std::uint64_t frame) {
    Key k;
    for (const SDL_Vertex& v : fan) {
        // SDL takes each corner to whole pixels by truncation.
        k.verts.push_back(static_cast<int>(v.position.x));
        k.verts.push_back(static_cast<int>(v.position.y));
    }
    auto [it, made] = panels_.try_emplace(std::move(k));
    Panel& e = it->second;
    e.lastFrame = frame;
    if (made) {
        corners_.clear();
        for (const SDL_Vertex& v : fan) corners_.emplace_back(v.position.x, v.position.y);
        FanCoverage cover;
        if (fanCoverage(corners_, cover)) {
            e.x0 = cover.x0;
            e.y0 = cover.y0;
            e.w = cover.w;
            e.h = cover.h;
            e.covered = true;
            cut(e, cover.rows);
        }
    }
    if (!e.covered) return false;
    if (e.w <= 0 || e.h <= 0) return true;  // SDL fills nothing of it either
    // At full alpha SDL's blend leaves every covered pixel the fill's
    // colour: filled unblended, a store instead of a blend per pixel
    // (an output without alpha of its own has none to keep).
    if (c.a == 255 && !SDL_ISPIXELFORMAT_ALPHA(format_)) {
        fillOpaque(e, c);
        return true;
    }
    if (blendOnWindow(e, c, outW, outH)) return true;
    if (!fillPanel(e, c)) return false;
    for (const Panel::Piece& piece : e.pieces) {
        const SDL_Rect from{0, piece.from, e.w, piece.rows}, to{e.x0, e.y0 + piece.to, e.w, piece.rows};
        SDL_RenderCopy(renderer_, e.tex.get(), &from, &to);
    }
    return true;
}

void SdlPanels::dropUnused(std::uint64_t frame, std::uint64_t stale) {
    std::erase_if(panels_, [&](const auto& entry) { return frame - entry.second.lastFrame > stale; });
}

// The covered runs as rectangles, rows alike in a row taken together.
void SdlPanels::coveredRects(Panel& e) {
    const Panel::Runs* open = nullptr;
    int openAt = 0, y = 0;
    auto close = [&] {
        if (!open) return;
        for (const auto& [a, b] : *open) e.rects.push_back({e.x0 + a, e.y0 + openAt, b - a, y - openAt});
    };
    for (const Panel::Piece& piece : e.pieces) {
        for (int i = 0; i < piece.rows; ++i) {
            y = piece.to + i;
            const Panel::Runs& runs = e.texRows[static_cast<std::size_t>(piece.from) + static_cast<std::size_t>(i)];
            if (open && *open == runs) continue;
            close();
            open = &runs;
            openAt = y;
        }
    }
    y = e.h;
    close();
}

void SdlPanels::fillOpaque(Panel& e, SDL_Color c) {
    if (e.rects.empty()) coveredRects(e);
    SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, 255);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    SDL_RenderFillRects(renderer_, e.rects.data(), static_cast<int>(e.rects.size()));
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);  // black, as the renderer's clear takes it
}

// A translucent panel drawn straight onto the window, as a screen's
// first frames are: SDL blends the panel's texture one pixel at a time
// (at 1536 x 2048 a dark panel took 11 to 18 ms of a frame); its one
// colour at one alpha is blended here over the covered runs, to the
// same values. A layer's texture keeps SDL's blend: its pixels are
// SDL's own.
bool SdlPanels::blendOnWindow(Panel& e, SDL_Color c, int outW, int outH) {
    if (!sameBlend_ || SDL_GetRenderTarget(renderer_)) return false;
    SDL_Surface* s = softwareWindowSurface(renderer_, format_, outW, outH);
    if (!s) return false;
    if (c.a == 0) return true;  // SDL leaves such pixels as they are
    if (e.rects.empty()) coveredRects(e);
    SDL_RenderFlush(renderer_);  // what is queued lies under the panel
    const std::uint32_t argb = (static_cast<std::uint32_t>(c.a) << 24) | (static_cast<std::uint32_t>(c.r) << 16) |
                               (static_cast<std::uint32_t>(c.g) << 8) | c.b;
    for (const SDL_Rect& r : e.rects) {
        const int x0 = std::max(0, r.x), x1 = std::min(s->w, r.x + r.w);
        const int y0 = std::max(0, r.y), y1 = std::min(s->h, r.y + r.h);
        if (x0 >= x1) continue;
        for (int y = y0; y < y1; ++y) {
            auto* row = reinterpret_cast<std::uint32_t*>(static_cast<Uint8*>(s->pixels) +
                                                         static_cast<std::ptrdiff_t>(y) * s->pitch);
            blendColor(row + x0, static_cast<std::size_t>(x1 - x0), argb);
        }
    }
    return true;
}

// The texture's rows and where they go: the longest run of rows alike
// is kept as a band of at most kBand rows.
void SdlPanels::cut(Panel& e, std::vector<Panel::Runs>& rows) {
    constexpr int kBand = 64;
    const int h = static_cast<int>(rows.size());
    int best = 0, bestLen = 0;
    for (int y = 0; y < h;) {
        int n = 1;
        while (y + n < h && rows[static_cast<std::size_t>(y) + n] == rows[static_cast<std::size_t>(y)]) ++n;
        if (n > bestLen) {
            best = y;
            bestLen = n;
        }
        y += n;
    }
    const int band = std::min(bestLen, kBand);
    auto keep = [&](int from, int count) {
        for (int i = 0; i < count; ++i) e.texRows.push_back(std::move(rows[static_cast<std::size_t>(from) + i]));
    };
    e.texRows.clear();
    e.pieces.clear();
    if (best > 0) e.pieces.push_back({0, 0, best});
    keep(0, best);
    const int bandAt = static_cast<int>(e.texRows.size());
    keep(best, band);
    for (int y = best; y < best + bestLen; y += band)
        e.pieces.push_back({bandAt, y, std::min(band, best + bestLen - y)});
    const int rest = h - (best + bestLen);
    if (rest > 0) e.pieces.push_back({static_cast<int>(e.texRows.size()), best + bestLen, rest});
    keep(best + bestLen, rest);
}

// The panel's texture in colour c, as SDL's surfaces hold it: the colour
// where covered, nothing elsewhere, in the format SDL blends them from.
bool SdlPanels::fillPanel(Panel& e, SDL_Color c) {
    const Uint32 format = SDL_ISPIXELFORMAT_ALPHA(format_) ? format_ : static_cast<Uint32>(SDL_PIXELFORMAT_ARGB8888);
    if (!texFormat_ || texFormat_->format != format) {
        texFormat_.reset(SDL_AllocFormat(format));
        if (!texFormat_) return false;
    }
    const Uint32 color = SDL_MapRGBA(texFormat_.get(), c.r, c.g, c.b, c.a);
    if (e.filled && e.color == color) return true;
    const int texH = static_cast<int>(e.texRows.size());
    if (!e.tex) {
        e.tex.reset(SDL_CreateTexture(renderer_, format, SDL_TEXTUREACCESS_STREAMING, e.w, texH));
        if (!e.tex) return false;
        SDL_SetTextureBlendMode(e.tex.get(), SDL_BLENDMODE_BLEND);
    }
    void* locked = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(e.tex.get(), nullptr, &locked, &pitch) != 0) return false;
    for (int y = 0; y < texH; ++y) {
        auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(locked) + static_cast<std::ptrdiff_t>(y) * pitch);
        if (!e.filled) std::fill(row, row + e.w, Uint32{0});
        for (const auto& [a, b] : e.texRows[static_cast<std::size_t>(y)]) std::fill(row + a, row + b, color);
    }
    SDL_UnlockTexture(e.tex.get());
    e.filled = true;
    e.color = color;
    return true;
}

SDL_Surface* softwareWindowSurface(SDL_Renderer* r, std::uint32_t format, int outW, int outH) {
    if (format != SDL_PIXELFORMAT_RGB888) return nullptr;
    SDL_Window* window = SDL_RenderGetWindow(r);
    SDL_Surface* s = window ? SDL_GetWindowSurface(window) : nullptr;
    if (!s || SDL_MUSTLOCK(s) || s->format->format != format || s->w != outW || s->h != outH ||
        SDL_RenderIsClipEnabled(r)) {
        return nullptr;
    }
    SDL_Rect view{};
    SDL_RenderGetViewport(r, &view);
    float sx = 0, sy = 0;
    SDL_RenderGetScale(r, &sx, &sy);
    if (view.x != 0 || view.y != 0 || view.w != outW || view.h != outH || sx != 1 || sy != 1) return nullptr;
    return s;
}

}  // namespace engine
