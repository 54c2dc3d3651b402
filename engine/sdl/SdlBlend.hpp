#pragma once
// One colour at one alpha blended over a run of 32-bit pixels to the
// values SDL 2's x86 blitter gives for an ARGB8888 pixel over an XRGB8888
// or ARGB8888 one: per byte, (s * a >> 8) + (d * (255 - a) >> 8), the
// alpha byte taking s = 255 there. SDL blends one pixel at a time through
// MMX; this does four at a time.

#include <cstddef>
#include <cstdint>

namespace engine {

// Whether blendColor gives SDL's own pixels on this machine (its x86 MMX
// blitter; other machines blend with other roundings).
bool sameBlendAsSdl();

// argb: 0xAARRGGBB, 0 < AA < 255.
void blendColor(std::uint32_t* px, std::size_t n, std::uint32_t argb);

}  // namespace engine
