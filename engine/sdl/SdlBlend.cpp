/*
 * Works out the colour's share of each byte once, then adds it to every pixel's scaled bytes: four
 * pixels a step with SSE2, the remaining ones (or the whole run without SSE2) singly, with the
 * same rounding.
 */
#include "engine/sdl/SdlBlend.hpp"

#include <SDL.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace engine {

bool sameBlendAsSdl() {
#if (defined(__x86_64__) || defined(__i386__)) && defined(__SSE2__)
    return SDL_HasMMX() == SDL_TRUE;
#else
    return false;
#endif
}

void blendColor(std::uint32_t* px, std::size_t n, std::uint32_t argb) {
    const std::uint32_t a = argb >> 24, keep = 255 - a;
    // For example, alpha 128 and a colour byte of 200 give 200 * 128 >> 8 = 100.
    const std::uint32_t kb = ((argb & 0xff) * a) >> 8, kg = (((argb >> 8) & 0xff) * a) >> 8,
                        kr = (((argb >> 16) & 0xff) * a) >> 8, ka = (255 * a) >> 8;
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const auto s = [](std::uint32_t v) { return static_cast<short>(v); };
    const __m128i k = _mm_set_epi16(s(ka), s(kr), s(kg), s(kb), s(ka), s(kr), s(kg), s(kb));
    const __m128i m = _mm_set1_epi16(s(keep));
    for (; i + 4 <= n; i += 4) {
        auto* p = reinterpret_cast<__m128i*>(px + i);
        const __m128i d = _mm_loadu_si128(p);
        // A product is at most 255 * 254 = 64770: it fits 16 bits unsigned, so the shift must be
        // the logical one.
        const __m128i lo = _mm_add_epi16(_mm_srli_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(d, zero), m), 8), k);
        const __m128i hi = _mm_add_epi16(_mm_srli_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(d, zero), m), 8), k);
        _mm_storeu_si128(p, _mm_packus_epi16(lo, hi));
    }
#endif
    for (; i < n; ++i) {
        const std::uint32_t d = px[i];
        const auto one = [&](int shift, std::uint32_t add) {
            // Both parts together stay below 256, so nothing carries into the next byte.
            return (add + (((d >> shift) & 0xff) * keep >> 8)) << shift;
        };
        px[i] = one(0, kb) | one(8, kg) | one(16, kr) | one(24, ka);
    }
}

}  // namespace engine
