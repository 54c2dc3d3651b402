#pragma once
// Owning handles for SDL resources, so no code of the backend frees one by
// hand. SDL's types are only declared here: users of this header need not
// include SDL.

#include <memory>

struct SDL_Renderer;
struct SDL_Surface;
struct SDL_Texture;
struct SDL_Window;
struct _TTF_Font;  // NOLINT(bugprone-reserved-identifier): SDL_ttf's own name for TTF_Font
struct Mix_Chunk;

namespace engine::sdl {

struct DestroyRenderer {
    void operator()(SDL_Renderer* r) const;
};
struct FreeSurface {
    void operator()(SDL_Surface* s) const;
};
struct DestroyTexture {
    void operator()(SDL_Texture* t) const;
};
struct DestroyWindow {
    void operator()(SDL_Window* w) const;
};
struct CloseFont {
    void operator()(_TTF_Font* f) const;  // NOLINT(bugprone-reserved-identifier)
};

struct FreeChunk {
    void operator()(Mix_Chunk* c) const;
};

using RendererPtr = std::unique_ptr<SDL_Renderer, DestroyRenderer>;
using SurfacePtr = std::unique_ptr<SDL_Surface, FreeSurface>;
using TexturePtr = std::unique_ptr<SDL_Texture, DestroyTexture>;
using WindowPtr = std::unique_ptr<SDL_Window, DestroyWindow>;
using FontPtr = std::unique_ptr<_TTF_Font, CloseFont>;  // NOLINT(bugprone-reserved-identifier)
using ChunkPtr = std::unique_ptr<Mix_Chunk, FreeChunk>;

}  // namespace engine::sdl
