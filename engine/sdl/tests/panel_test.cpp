// On the software renderer a rounded panel at full opacity is filled row
// run by row run instead of blended, and a translucent one drawn onto the
// window is blended by the renderer's own code: their pixels must be
// exactly those SDL's own fan of triangles gives. Panels of many sizes,
// corners, opacities and places (some partly or wholly off the picture,
// some a pixel thin), over each other and over black, are drawn with the
// renderer's shortcuts and with SDL's plain calls and compared pixel by
// pixel; the blend itself is held against SDL's blit over every value a
// pixel's byte can have.

#include <SDL.h>
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "engine/Engine.hpp"
#include "engine/sdl/SdlBlend.hpp"
#include "engine/sdl/SdlPlatform.hpp"
#include "engine/sdl/tests/PictureDifference.hpp"
#include "game/boot.hpp"

namespace {

TEST(Panels, AreDrawnWithThePixelsSdlsTrianglesGive) {
    engine::Engine eng;
    engine::SdlPlatform sdl{&eng.log};
    std::string error;
    ASSERT_TRUE(sdl.open(kavessa::identity(), {std::make_pair(640, 960), true, "panel test"}, error)) << error;
    auto& r = sdl.renderer();
    // An output with alpha of its own is left to blending: this one has none.
    SDL_Surface* out = SDL_GetWindowSurface(SDL_RenderGetWindow(r.native()));
    ASSERT_NE(out, nullptr) << SDL_GetError();
    ASSERT_FALSE(SDL_ISPIXELFORMAT_ALPHA(out->format->format));
    r.setLayerCache(false);
    engine::Stage& stage = eng.stage;
    const engine::Handle scene = stage.sceneLayer();

    std::mt19937 rng(20261223);
    std::uniform_real_distribution<double> x(-150, 950), y(-150, 1350), w(0.5, 900), h(0.5, 1300), radius(0, 90),
        unit(0, 1);
    const auto colour = [&] { return engine::Color{unit(rng), unit(rng), unit(rng)}; };
    for (int i = 0; i < 40 && !::testing::Test::HasFailure(); ++i) {
        stage.removeChildren(scene);
        stage.collect();
        if (i % 2 == 0) {  // a translucent panel under them: blended through its texture
            engine::Node* under = stage.edit(stage.newRoundedRect(scene, 400, 600, 700, 1000, 40));
            under->fill = colour();
            under->opacity = 0.6;
        }
        for (int k = 0; k < 4; ++k) {
            const double pw = k == 3 ? unit(rng) * 2 + 0.5 : w(rng);  // a thin one: a row or two
            engine::Node* p =
                stage.edit(stage.newRoundedRect(scene, x(rng), y(rng), pw, h(rng), (i + k) % 5 == 0 ? 0 : radius(rng)));
            p->fill = colour();
            if (k == 1) p->opacity = 0.02 + 0.96 * unit(rng);  // blended over what lies under it
        }
        r.setShortcuts(true);
        r.render(stage);
        const std::vector<std::uint32_t> game = r.readPixels();
        r.setShortcuts(false);
        r.render(stage);
        const std::vector<std::uint32_t> plain = r.readPixels();
        ASSERT_FALSE(plain.empty());
        ASSERT_EQ(game.size(), plain.size());
        EXPECT_EQ(pictureDifference(game, plain, 640), "") << "picture " << i;
    }
}

TEST(Panels, OneColourIsBlendedToTheValuesOfSdlsBlit) {
    if (!engine::sameBlendAsSdl()) GTEST_SKIP() << "SDL blends with other roundings on this machine";
    // Every byte value in every channel, the unused byte too, and runs of
    // every length up to a few blocks of four.
    constexpr int kRun = 256 + 13;
    std::mt19937 rng(7);
    std::vector<std::uint32_t> under(kRun);
    for (int i = 0; i < kRun; ++i) {
        const auto v = static_cast<std::uint32_t>(i % 256);
        under[static_cast<std::size_t>(i)] = (v << 24) | (((v * 7) & 0xff) << 16) | (((255 - v) & 0xff) << 8) | v;
    }
    for (int alpha = 1; alpha < 255 && !::testing::Test::HasFailure(); ++alpha) {
        const std::uint32_t argb = (static_cast<std::uint32_t>(alpha) << 24) | (rng() & 0xffffff);
        SDL_Surface* src = SDL_CreateRGBSurfaceWithFormat(0, kRun, 1, 32, SDL_PIXELFORMAT_ARGB8888);
        SDL_Surface* dst = SDL_CreateRGBSurfaceWithFormat(0, kRun, 1, 32, SDL_PIXELFORMAT_RGB888);
        ASSERT_TRUE(src && dst) << SDL_GetError();
        SDL_FillRect(src, nullptr, argb);
        SDL_SetSurfaceBlendMode(src, SDL_BLENDMODE_BLEND);
        std::copy(under.begin(), under.end(), static_cast<std::uint32_t*>(dst->pixels));
        ASSERT_EQ(SDL_BlitSurface(src, nullptr, dst, nullptr), 0) << SDL_GetError();
        const auto* sdl = static_cast<const std::uint32_t*>(dst->pixels);
        for (const int n : {kRun, 1, 3, 4, 5, 8, 11}) {
            std::vector<std::uint32_t> ours = under;
            engine::blendColor(ours.data(), static_cast<std::size_t>(n), argb);
            for (int i = 0; i < kRun; ++i) {
                const std::uint32_t want = i < n ? sdl[i] : under[static_cast<std::size_t>(i)];
                ASSERT_EQ(ours[static_cast<std::size_t>(i)], want)
                    << std::hex << "colour " << argb << " over " << under[static_cast<std::size_t>(i)] << ", run of "
                    << std::dec << n << ", pixel " << i;
            }
        }
        SDL_FreeSurface(src);
        SDL_FreeSurface(dst);
    }
}

}  // namespace
