#pragma once
// The one way the backend opens an asset: a regular file only, never
// waiting on a pipe or opening a device, and an image's size read from its
// header before anything is decoded.

#include <string>

#include "engine/sdl/SdlHandles.hpp"

struct SDL_RWops;

namespace engine::sdl {

// Null with SDL's error saying what is wrong ("it is a named pipe").
SDL_RWops* openAsset(const std::string& path);

// A PNG or JPEG decoded, refused before decoding when its header claims
// more pixels than a texture can hold; null with SDL's error set.
SurfacePtr loadImage(const std::string& path);

}  // namespace engine::sdl
