// An image drawn larger than its pixels is filtered nearest, smaller linear,
// and SDL sets a texture's filter at once rather than in its queue of draws.
// Whatever order a frame draws its images and filters in, each must come
// out as it does drawn alone: on SDL's OpenGL renderers a changed filter
// once made the next image drawn show another texture's pixels.

#include <SDL.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "engine/display/Stage.hpp"
#include "engine/sdl/SdlRenderer.hpp"
#include "engine/sdl/SdlText.hpp"

namespace {

namespace fs = std::filesystem;
constexpr int kOutW = 120, kOutH = 120;

// A picture of w x h, each pixel from f(x, y), written as a BMP (which
// SDL_image reads like any other) into dir.
template <typename F>
void writeImage(const fs::path& path, int w, int h, F f) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    ASSERT_NE(s, nullptr);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch);
        for (int x = 0; x < w; ++x) row[x] = f(x, y);
    }
    ASSERT_EQ(SDL_SaveBMP(s, path.string().c_str()), 0) << SDL_GetError();
    SDL_FreeSurface(s);
}

struct Filters : ::testing::TestWithParam<const char*> {
    void SetUp() override {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        // The game's setting: draws queued until the frame needs them.
        SDL_SetHint(SDL_HINT_RENDER_BATCHING, "1");
        window = SDL_CreateWindow("filters", 0, 0, kOutW, kOutH, SDL_WINDOW_HIDDEN);
        ASSERT_NE(window, nullptr) << SDL_GetError();
        const std::string want = GetParam();
        for (int i = 0; i < SDL_GetNumRenderDrivers() && !renderer; ++i) {
            SDL_RendererInfo info{};
            if (SDL_GetRenderDriverInfo(i, &info) == 0 && want == info.name)
                renderer = SDL_CreateRenderer(window, i, 0);
        }
        if (!renderer) GTEST_SKIP() << "no " << want << " renderer here: " << SDL_GetError();
        dir = fs::temp_directory_path() / ("kavessa-filters-" + std::to_string(std::random_device{}()));
        fs::create_directories(dir);
        writeImage(dir / "red.bmp", 4, 4, [](int, int) { return 0xffff0000u; });
        writeImage(dir / "blue.bmp", 4, 4, [](int, int) { return 0xff0000ffu; });
        // Stripes one pixel wide: nearest keeps them, linear blurs them.
        writeImage(dir / "stripes.bmp", 16, 16, [](int x, int) { return x % 2 ? 0xffffffffu : 0xff000000u; });
        text = std::make_unique<engine::SdlText>();
        drawer = std::make_unique<engine::SdlRenderer>(
            renderer, *text,
            engine::SdlRenderer::Setup{std::string(GetParam()) == "software", SDL_PIXELFORMAT_ARGB8888, dir.string()});
        drawer->setContentSize(kOutW, kOutH);
        drawer->setLayerCache(false);  // every object drawn every frame
    }
    void TearDown() override {
        drawer.reset();
        text.reset();
        if (renderer) SDL_DestroyRenderer(renderer);
        if (window) SDL_DestroyWindow(window);
        SDL_Quit();
        std::error_code ec;
        if (!dir.empty()) fs::remove_all(dir, ec);
    }

    struct Shown {
        std::string file;
        double cx, cy, w, h;
    };
    // One frame of these images, bottom to top, read back.
    std::vector<Uint32> draw(const std::vector<Shown>& images) {
        engine::Stage stage;
        for (const Shown& s : images) stage.newImage(stage.sceneLayer(), s.file, s.cx, s.cy, s.w, s.h);
        drawer->render(stage);
        std::vector<Uint32> px = drawer->readPixels();
        drawer->present();
        return px;
    }
    static std::vector<Uint32> area(const std::vector<Uint32>& px, const Shown& s) {
        std::vector<Uint32> out;
        for (int y = static_cast<int>(s.cy - s.h / 2); y < static_cast<int>(s.cy + s.h / 2); ++y)
            for (int x = static_cast<int>(s.cx - s.w / 2); x < static_cast<int>(s.cx + s.w / 2); ++x)
                out.push_back(px[static_cast<std::size_t>(y) * kOutW + x]);
        return out;
    }

    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    std::unique_ptr<engine::SdlText> text;
    std::unique_ptr<engine::SdlRenderer> drawer;
    fs::path dir;
};

TEST_P(Filters, EachImageInAFrameComesOutAsItDoesDrawnAlone) {
    // Magnified (nearest) and minified (linear) images, one texture drawn
    // both ways, in orders that change the filter between frames and
    // within one.
    const Shown bigRed{"red.bmp", 20, 20, 32, 32}, smallBlue{"blue.bmp", 60, 20, 2, 2},
        bigStripes{"stripes.bmp", 30, 80, 48, 48}, smallStripes{"stripes.bmp", 90, 80, 8, 8};
    const std::vector<std::vector<Shown>> frames = {
        {bigRed},
        {bigRed, smallBlue},
        {smallBlue, bigRed},
        {bigStripes, smallStripes},
        {smallStripes, bigStripes},
        {bigRed},
        {bigRed, smallBlue, bigStripes, smallStripes},
    };
    // Alone, each image's pixels; then every frame, each image against them.
    std::vector<std::vector<Uint32>> alone;
    const std::vector<Shown> all = {bigRed, smallBlue, bigStripes, smallStripes};
    for (const Shown& s : all) alone.push_back(area(draw({s}), s));
    for (std::size_t f = 0; f < frames.size(); ++f) {
        const std::vector<Uint32> px = draw(frames[f]);
        ASSERT_EQ(px.size(), static_cast<std::size_t>(kOutW * kOutH));
        for (const Shown& s : frames[f]) {
            std::size_t k = 0;
            while (all[k].file != s.file || all[k].w != s.w) ++k;
            EXPECT_EQ(area(px, s), alone[k]) << "frame " << f << ": " << s.file << " at " << s.w << " x " << s.h;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Renderers, Filters, ::testing::Values("software", "opengl", "opengles2"),
                         [](const auto& p) { return std::string(p.param); });

}  // namespace
