// On the software renderer a rounded panel at full opacity is filled row
// run by row run instead of blended: its pixels must be exactly those SDL's
// own fan of triangles gives. Panels of many sizes, corners and places (some
// partly or wholly off the picture, some a pixel thin), over a translucent
// panel and over black, are drawn with the renderer's shortcuts and with
// SDL's plain calls and compared pixel by pixel.

#include <SDL.h>
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "engine/Engine.hpp"
#include "engine/sdl/SdlPlatform.hpp"
#include "game/boot.hpp"

namespace {

TEST(OpaquePanels, AreFilledWithThePixelsSdlsTrianglesGive) {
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
        }
        r.setShortcuts(true);
        r.render(stage);
        const std::vector<std::uint32_t> game = r.readPixels();
        r.setShortcuts(false);
        r.render(stage);
        const std::vector<std::uint32_t> plain = r.readPixels();
        ASSERT_FALSE(plain.empty());
        ASSERT_EQ(game.size(), plain.size());
        std::size_t differ = 0, first = 0;
        for (std::size_t j = game.size(); j-- > 0;) {
            if (game[j] != plain[j]) {
                ++differ;
                first = j;
            }
        }
        EXPECT_EQ(differ, 0u) << "picture " << i << ": " << differ << " pixels differ, the first at " << first % 640
                              << ", " << first / 640 << ": " << std::hex << game[first] << " against " << plain[first];
    }
}

}  // namespace
