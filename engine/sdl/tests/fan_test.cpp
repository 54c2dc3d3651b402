// The pixels fanCoverage works out for a fan of triangles must be exactly
// those SDL's software renderer fills for the same fan: rounded rectangles
// and other fans of many sizes, at whole and fractional positions, are
// filled by SDL and compared pixel by pixel. (Where a fan lies partly off
// the picture, SDL clips the blended result; that is not the fan's
// business.)

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "engine/sdl/SdlFan.hpp"

namespace {

constexpr int kW = 360, kH = 320;

struct Sdl : ::testing::Test {
    void SetUp() override {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        window = SDL_CreateWindow("fan", 0, 0, kW, kH, SDL_WINDOW_HIDDEN);
        ASSERT_NE(window, nullptr) << SDL_GetError();
        renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
        ASSERT_NE(renderer, nullptr) << SDL_GetError();
        target = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, kW, kH);
        ASSERT_NE(target, nullptr) << SDL_GetError();
    }
    void TearDown() override {
        if (target) SDL_DestroyTexture(target);
        if (renderer) SDL_DestroyRenderer(renderer);
        if (window) SDL_DestroyWindow(window);
        SDL_Quit();
    }

    // How many of the fan's triangles SDL fills each pixel of the target
    // with: each adds 1 to black.
    std::vector<int> filledBySdl(const std::vector<std::pair<float, float>>& fan) {
        std::vector<SDL_Vertex> v;
        for (auto [x, y] : fan) v.push_back({{x, y}, {1, 1, 1, 255}, {0, 0}});
        std::vector<int> idx;
        const int rim = static_cast<int>(fan.size()) - 1;
        for (int i = 0; i < rim; ++i) idx.insert(idx.end(), {0, 1 + i, 1 + (i + 1) % rim});
        SDL_SetRenderTarget(renderer, target);
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
        SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_ADD);
        SDL_RenderGeometry(renderer, nullptr, v.data(), static_cast<int>(v.size()), idx.data(),
                           static_cast<int>(idx.size()));
        std::vector<Uint32> px(kW * kH);
        SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, px.data(), kW * 4);
        std::vector<int> out(px.size());
        for (std::size_t i = 0; i < px.size(); ++i) out[i] = static_cast<int>(px[i] & 0xff);
        return out;
    }

    static std::vector<int> filledByRule(const engine::FanCoverage& c) {
        std::vector<int> out(kW * kH);
        for (int r = 0; r < c.h; ++r) {
            const int y = c.y0 + r;
            if (y < 0 || y >= kH) continue;
            for (const auto& [a, b] : c.rows[static_cast<std::size_t>(r)]) {
                for (int x = c.x0 + a; x < c.x0 + b; ++x) {
                    if (x >= 0 && x < kW) ++out[static_cast<std::size_t>(y * kW + x)];
                }
            }
        }
        return out;
    }

    // The same pixels as SDL fills; or, where SDL fills some pixel twice
    // (blending it twice), no answer at all.
    void expectSame(const std::vector<std::pair<float, float>>& fan, const std::string& what) {
        engine::FanCoverage c;
        const auto sdl = filledBySdl(fan);
        if (!engine::fanCoverage(fan, c)) {
            EXPECT_GT(*std::max_element(sdl.begin(), sdl.end()), 1) << what << ": SDL fills no pixel twice";
            ++refused;
            return;
        }
        const auto rule = filledByRule(c);
        int differ = 0, first = -1;
        for (std::size_t i = 0; i < sdl.size(); ++i) {
            if (sdl[i] != rule[i]) {
                ++differ;
                if (first < 0) first = static_cast<int>(i);
            }
        }
        EXPECT_EQ(differ, 0) << what << ": first at " << first % kW << ", " << first / kW << " (SDL "
                             << (first >= 0 ? sdl[static_cast<std::size_t>(first)] : 0) << ")";
    }

    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* target = nullptr;
    int refused = 0;
};

// The renderer's rounded rectangle: centre, then ten steps round each corner.
std::vector<std::pair<float, float>> roundedRect(float cx, float cy, float hw, float hh, float r) {
    r = std::min({r, hw, hh});
    std::vector<std::pair<float, float>> v{{cx, cy}};
    const float corners[4][2] = {
        {cx + hw - r, cy - hh + r}, {cx + hw - r, cy + hh - r}, {cx - hw + r, cy + hh - r}, {cx - hw + r, cy - hh + r}};
    for (int k = 0; k < 4; ++k) {
        for (int i = 0; i <= 10; ++i) {
            const double a = (-90.0 + 90.0 * k + 90.0 * i / 10) * M_PI / 180.0;
            v.emplace_back(corners[k][0] + r * static_cast<float>(std::cos(a)),
                           corners[k][1] + r * static_cast<float>(std::sin(a)));
        }
    }
    return v;
}

}  // namespace

TEST_F(Sdl, RoundedRectanglesCoverWhatSdlFills) {
    std::mt19937 rng(20240611);
    std::uniform_real_distribution<float> pos(80, kH - 80), half(0.2f, 75), radius(0, 40), frac(0, 1);
    for (int i = 0; i < 400 && !HasFailure(); ++i) {
        // Whole, half and arbitrary positions, thin and wide, some off the target.
        float cx = pos(rng), cy = pos(rng);
        if (i % 4 == 0) cx = std::floor(cx), cy = std::floor(cy);
        if (i % 4 == 1) cx = std::floor(cx) + 0.5f, cy = std::floor(cy) + 0.5f;
        const float hw = half(rng), hh = i % 5 == 0 ? frac(rng) * 3 + 0.5f : half(rng);
        const float r = i % 7 == 0 ? 0 : radius(rng);
        expectSame(roundedRect(cx, cy, hw, hh, r), "rect " + std::to_string(i));
    }
    EXPECT_LT(refused, 40) << "most rectangles are worked out";
}

TEST_F(Sdl, OtherConvexFansCoverWhatSdlFills) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> pos(70, kH - 70), size(1, 60), turn(0, 6.3f);
    for (int i = 0; i < 200 && !HasFailure(); ++i) {
        const float cx = pos(rng), cy = pos(rng), r = size(rng), a0 = turn(rng);
        const int n = 3 + i % 9;
        std::vector<std::pair<float, float>> fan{{cx, cy}};
        // Both ways round.
        for (int k = 0; k < n; ++k) {
            const float a = a0 + (i % 2 ? 1 : -1) * 2 * static_cast<float>(M_PI) * k / n;
            fan.emplace_back(cx + r * std::cos(a), cy + r * std::sin(a));
        }
        expectSame(fan, "polygon " + std::to_string(i));
    }
}

TEST_F(Sdl, AStarAroundItsCentreCoversWhatSdlFills) {
    std::vector<std::pair<float, float>> star{{50.3f, 50.7f}};
    for (int k = 0; k < 10; ++k) {
        const float r = k % 2 ? 10.0f : 40.0f, a = static_cast<float>(M_PI) * k / 5;
        star.emplace_back(50 + r * std::cos(a), 50 + r * std::sin(a));
    }
    expectSame(star, "star");
}

TEST_F(Sdl, AFanFillingAPixelTwiceIsLeftToSdl) {
    // Twice round the centre.
    std::vector<std::pair<float, float>> twice{{50, 50}};
    for (int k = 0; k < 10; ++k) {
        const float a = 4 * static_cast<float>(M_PI) * k / 10;
        twice.emplace_back(50 + 30 * std::cos(a), 50 + 30 * std::sin(a));
    }
    expectSame(twice, "twice round");
    EXPECT_EQ(refused, 1);
}
