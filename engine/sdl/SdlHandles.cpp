/*
 * Releases SDL resources when their unique_ptr lets go of them; an empty handle calls nothing.
 */
#include "engine/sdl/SdlHandles.hpp"

#include <SDL.h>
#include <SDL_mixer.h>
#include <SDL_ttf.h>

namespace engine::sdl {

// SDL destroys a renderer's textures along with it, so TexturePtrs must go first.
void DestroyRenderer::operator()(SDL_Renderer* r) const { SDL_DestroyRenderer(r); }
void FreeSurface::operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
void DestroyTexture::operator()(SDL_Texture* t) const { SDL_DestroyTexture(t); }
void DestroyWindow::operator()(SDL_Window* w) const { SDL_DestroyWindow(w); }
void CloseFont::operator()(_TTF_Font* f) const { TTF_CloseFont(f); }
void FreeChunk::operator()(Mix_Chunk* c) const { Mix_FreeChunk(c); }

}  // namespace engine::sdl
