// The success screen's busiest frame, about 1200 ms after it was entered on
// a 1080 x 1920 screen: backdrop, photo, panel, praise, the stars and their
// flashes, 132 particles and the sliding button. Drawn through the engine,
// and the same objects drawn with raw SDL2 calls from textures loaded
// beforehand, on the same renderer. Prints engine / raw at the end.
//
//   frame_bench [--renderer software|opengl|offscreen] [--screen WxH] [Google Benchmark flags]
//
// software and opengl draw in a real window (run under xvfb-run where there
// is no display); offscreen is the game's --headless. The default is
// software with a display, offscreen without.

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/Report.hpp"
#include "bench/Rig.hpp"

namespace {

using engine::Handle;
using engine::Node;
using engine::NodeType;
using engine::Placement;

struct Peak {
    std::unique_ptr<bench::Rig> rig;
    std::vector<Handle> moving;  // objects a frame of the animation changes
};

Peak* peak = nullptr;

// One object as a hand-written SDL2 program would draw it.
struct RawItem {
    SDL_Texture* tex = nullptr;  // none: the rounded rectangle
    SDL_FRect dst{};
    SDL_Color mod{255, 255, 255, 255};
    SDL_ScaleMode mode = SDL_ScaleModeLinear;
    SDL_RendererFlip flip = SDL_FLIP_NONE;
    std::vector<SDL_Vertex> verts;
    std::vector<int> indices;
};

struct RawScene {
    SDL_Renderer* renderer = nullptr;
    std::vector<RawItem> items;
    std::map<std::string, SDL_Texture*> textures;
    std::vector<SDL_Texture*> owned;
    ~RawScene() {
        for (SDL_Texture* t : owned) SDL_DestroyTexture(t);
    }
};

RawScene* raw = nullptr;

Uint8 byte(double v) { return static_cast<Uint8>(std::clamp(v, 0.0, 1.0) * 255); }

// Loads what the stage shows now, once, and lays it out in pixels.
void buildRaw(RawScene& r, bench::Rig& rig) {
    r.renderer = rig.platform.renderer().native();
    int dw = 0, dh = 0;
    SDL_GetRendererOutputSize(r.renderer, &dw, &dh);
    const double cw = 800, ch = rig.contentHeight();
    const double scale = std::min(dw / cw, dh / ch), offX = (dw - cw * scale) / 2, offY = (dh - ch * scale) / 2;
    const std::string dir = bench::assetDir();
    const std::map<std::string, std::string> fonts{{"marker felt", "fonts/ComicNeue-Bold.otf"},
                                                   {"chalkduster", "fonts/CabinSketch-Bold.ttf"}};
    rig.eng.stage.draw([&](const Node& n, const Placement& p) {
        RawItem it;
        const float cx = static_cast<float>(offX + p.x * scale), cy = static_cast<float>(offY + p.y * scale);
        if (n.type == NodeType::Rect) {
            const float hw = static_cast<float>(std::abs(n.width * p.scaleX) * scale / 2);
            const float hh = static_cast<float>(std::abs(n.height * p.scaleY) * scale / 2);
            const float rad = std::min({static_cast<float>(n.radius * std::abs(p.scaleX) * scale), hw, hh});
            const SDL_Color c{byte(n.fill.r), byte(n.fill.g), byte(n.fill.b), byte(p.opacity)};
            it.verts.push_back({{cx, cy}, c, {0, 0}});
            const float corners[4][2] = {{cx + hw - rad, cy - hh + rad}, {cx + hw - rad, cy + hh - rad},
                                         {cx - hw + rad, cy + hh - rad}, {cx - hw + rad, cy - hh + rad}};
            for (int k = 0; k < 4; ++k) {
                for (int i = 0; i <= 10; ++i) {
                    const double a = (-90.0 + 90.0 * k + 9.0 * i) * M_PI / 180.0;
                    it.verts.push_back({{corners[k][0] + rad * static_cast<float>(std::cos(a)),
                                         corners[k][1] + rad * static_cast<float>(std::sin(a))},
                                        c,
                                        {0, 0}});
                }
            }
            const int rim = static_cast<int>(it.verts.size()) - 1;
            for (int i = 0; i < rim; ++i) it.indices.insert(it.indices.end(), {0, 1 + i, 1 + (i + 1) % rim});
            r.items.push_back(std::move(it));
            return;
        }
        int tw = 0, th = 0;
        if (n.type == NodeType::Text) {
            const int px = std::max(1, static_cast<int>(std::lround(n.size * scale)));
            TTF_Font* f = TTF_OpenFont((dir + "/" + fonts.at(n.font)).c_str(), px);
            SDL_Surface* s = f ? TTF_RenderUTF8_Blended_Wrapped(f, n.text.c_str(), {255, 255, 255, 255}, 0) : nullptr;
            if (f) TTF_CloseFont(f);
            if (!s) return;
            it.tex = SDL_CreateTextureFromSurface(r.renderer, s);
            SDL_FreeSurface(s);
            r.owned.push_back(it.tex);
            SDL_SetTextureBlendMode(it.tex, SDL_BLENDMODE_BLEND);
            SDL_QueryTexture(it.tex, nullptr, nullptr, &tw, &th);
            it.mod = {byte(n.color.r), byte(n.color.g), byte(n.color.b), byte(p.opacity)};
            it.dst = {cx - tw * std::abs(static_cast<float>(p.scaleX)) / 2,
                      cy - th * std::abs(static_cast<float>(p.scaleY)) / 2, tw * std::abs(static_cast<float>(p.scaleX)),
                      th * std::abs(static_cast<float>(p.scaleY))};
        } else {
            SDL_Texture*& t = r.textures[n.file];
            if (!t) {
                t = IMG_LoadTexture(r.renderer, (dir + "/" + n.file).c_str());
                if (!t) return;
                r.owned.push_back(t);
                SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
            }
            it.tex = t;
            SDL_QueryTexture(t, nullptr, nullptr, &tw, &th);
            const double w = std::abs(n.width * p.scaleX) * scale, h = std::abs(n.height * p.scaleY) * scale;
            it.dst = {static_cast<float>(cx - w / 2), static_cast<float>(cy - h / 2), static_cast<float>(w),
                      static_cast<float>(h)};
            const bool magnified = w * h > static_cast<double>(tw) * th;
            const engine::Filter f = magnified ? n.magFilter : n.minFilter;
            it.mode = f == engine::Filter::Nearest ? SDL_ScaleModeNearest : SDL_ScaleModeLinear;
            const engine::Color tint = n.tint.value_or(engine::Color{1, 1, 1});
            it.mod = {byte(tint.r), byte(tint.g), byte(tint.b), byte(p.opacity)};
        }
        int flip = SDL_FLIP_NONE;
        if (p.scaleX < 0) flip |= SDL_FLIP_HORIZONTAL;
        if (p.scaleY < 0) flip |= SDL_FLIP_VERTICAL;
        it.flip = static_cast<SDL_RendererFlip>(flip);
        r.items.push_back(std::move(it));
    });
}

void drawRaw(const RawScene& r) {
    SDL_SetRenderDrawColor(r.renderer, 0, 0, 0, 255);
    SDL_RenderClear(r.renderer);
    for (const RawItem& it : r.items) {
        if (!it.tex) {
            SDL_RenderGeometry(r.renderer, nullptr, it.verts.data(), static_cast<int>(it.verts.size()),
                               it.indices.data(), static_cast<int>(it.indices.size()));
            continue;
        }
        SDL_SetTextureScaleMode(it.tex, it.mode);
        SDL_SetTextureColorMod(it.tex, it.mod.r, it.mod.g, it.mod.b);
        SDL_SetTextureAlphaMod(it.tex, it.mod.a);
        if (it.flip == SDL_FLIP_NONE) {
            SDL_RenderCopyF(r.renderer, it.tex, nullptr, &it.dst);
        } else {
            SDL_RenderCopyExF(r.renderer, it.tex, nullptr, &it.dst, 0, nullptr, it.flip);
        }
    }
    SDL_RenderPresent(r.renderer);
}

// A frame of the animation: what moves gets a new revision, as a tween
// would give it, and the frame is drawn and shown.
void engineFrame() {
    for (Handle h : peak->moving) peak->rig->eng.stage.edit(h);
    peak->rig->draw();
}

void BM_PeakFrame_Engine(benchmark::State& state) {
    peak->rig->platform.renderer().setLayerCache(true);
    for (auto _ : state) engineFrame();
    state.counters["objects"] = static_cast<double>(raw->items.size());
}

void BM_PeakFrame_EngineUncached(benchmark::State& state) {
    peak->rig->platform.renderer().setLayerCache(false);
    for (auto _ : state) engineFrame();
    peak->rig->platform.renderer().setLayerCache(true);
}

void BM_PeakFrame_Raw(benchmark::State& state) {
    for (auto _ : state) drawRaw(*raw);
    state.counters["objects"] = static_cast<double>(raw->items.size());
}

}  // namespace

int main(int argc, char** argv) {
    std::string renderer = bench::defaultRenderer(), screen = "1080x1920";
    std::vector<char*> args{argv[0]};
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--renderer") && i + 1 < argc) {
            renderer = argv[++i];
        } else if (!std::strcmp(argv[i], "--screen") && i + 1 < argc && std::strchr(argv[i + 1], 'x')) {
            screen = argv[++i];
        } else {
            args.push_back(argv[i]);
        }
    }
    bench::RigOptions opt;
    opt.renderer = renderer;
    opt.width = std::atoi(screen.c_str());
    opt.height = std::atoi(std::strchr(screen.c_str(), 'x') + 1);
    Peak p;
    p.rig = std::make_unique<bench::Rig>(opt);
    const std::string want = renderer == "offscreen" ? "software" : renderer;
    if (!p.rig->ok() || p.rig->rendererName() != want || p.rig->platform.window().pixelWidth() != opt.width ||
        p.rig->platform.window().pixelHeight() != opt.height) {
        std::printf("peak frame (%s): renderer not available here (%s; got %s)\n", renderer.c_str(),
                    p.rig->error().c_str(), p.rig->ok() ? p.rig->rendererName().c_str() : "none");
        return 0;
    }
    peak = &p;
    const int h = static_cast<int>(p.rig->contentHeight());
    p.rig->script(bench::toPeakScript(h));
    // What one frame of the animation changes, found by running one.
    std::map<std::uint64_t, std::uint64_t> before;
    auto key = [](Handle x) { return (static_cast<std::uint64_t>(x.index) << 32) | x.generation; };
    p.rig->eng.stage.draw([&](const Node& n, const Placement&) { before[key(n.self)] = n.revision; });
    p.rig->frame();
    p.rig->eng.stage.draw([&](const Node& n, const Placement&) {
        auto it = before.find(key(n.self));
        if (it == before.end() || it->second != n.revision) p.moving.push_back(n.self);
    });
    // Three frames alike make the layer: done before timing starts.
    for (int i = 0; i < 3; ++i) engineFrame();

    RawScene r;
    buildRaw(r, *p.rig);
    raw = &r;
    drawRaw(r);

    const std::string suffix = "/" + renderer + "/" + screen;
    using Fn = void (*)(benchmark::State&);
    const std::pair<const char*, Fn> runs[] = {{"PeakFrame_Raw", BM_PeakFrame_Raw},
                                               {"PeakFrame_Engine", BM_PeakFrame_Engine},
                                               {"PeakFrame_EngineUncached", BM_PeakFrame_EngineUncached}};
    for (auto [name, fn] : runs) {
        benchmark::RegisterBenchmark((std::string(name) + suffix).c_str(), fn)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Repetitions(5)
            ->MinTime(0.3);
    }
    bench::Report report(args);
    report.run();
    std::printf("\npeak frame (%s, %dx%d, %zu objects, %zu moving): engine %.2f ms, raw %.2f ms, "
                "engine without the layer %.2f ms\n",
                renderer.c_str(), opt.width, opt.height, r.items.size(), p.moving.size(),
                report.median("PeakFrame_Engine" + suffix), report.median("PeakFrame_Raw" + suffix),
                report.median("PeakFrame_EngineUncached" + suffix));
    const double rawMs = report.median("PeakFrame_Raw" + suffix);
    std::printf("RATIO peak frame %s %s engine/raw = %.2f (target <= 1.10); without the layer %.2f\n",
                renderer.c_str(), screen.c_str(), report.median("PeakFrame_Engine" + suffix) / rawMs,
                report.median("PeakFrame_EngineUncached" + suffix) / rawMs);
    return 0;
}
