#include "engine/sdl/SdlRenderer.hpp"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <thread>
#include <unordered_map>

#include "engine/sdl/SdlAssets.hpp"
#include "engine/sdl/SdlBlend.hpp"
#include "engine/sdl/SdlFan.hpp"
#include "engine/sdl/SdlHandles.hpp"
#include "engine/sdl/SdlImages.hpp"
#include "engine/sdl/SdlPanels.hpp"
#include "engine/sdl/SdlText.hpp"
#include "engine/sdl/SdlWorkers.hpp"
#include "engine/services/EventLog.hpp"

namespace engine {

namespace {

// Rendered texts and panels no frame has drawn for three seconds are
// freed; the sweep runs once a second.
constexpr std::uint64_t kStaleFrames = 3ull * kFramesPerSecond;
constexpr std::uint64_t kSweepEvery = kFramesPerSecond;
// Drawn frames a layer waits for one with nothing to draw (OpenGL).
#ifdef __EMSCRIPTEN__
constexpr int kBakeWait = 0;  // WebGL only records the draws: no stall to wait out
#else
constexpr int kBakeWait = 2;
#endif
// A screen's first layer, on OpenGL, is drawn a band a frame while the
// frames still draw in full, when no frame with nothing to draw came in
// those kBakeWait: made whole in a drawn frame, it costs that frame a full
// picture more (llvmpipe, on the CPU: 1.5 times a frame drawn in full).
#ifdef __EMSCRIPTEN__
constexpr int kBakeBands = 1;  // WebGL: made whole, as above
#else
constexpr int kBakeBands = 6;
#endif
// Objects settled over the layer are drawn into it once they cover this
// share of the output.
constexpr double kBakeShare = 0.25;
// In the browser a screen's big bottom objects go into the layer on its
// first frame, before they are known to stay put: WebGL on the CPU
// (SwiftShader) pays for every pixel, a phone's canvas filled once is
// most of a frame there, and waiting for a second frame alike fills it
// with them twice.
#ifdef __EMSCRIPTEN__
constexpr bool kBakeOnEntry = true;
#else
constexpr bool kBakeOnEntry = false;
#endif
// Whether still frames draw each mix of texture kind, filter, blend and
// target the frames have met once, where nothing shows (see Warmer).
#ifdef __EMSCRIPTEN__
constexpr bool kWarm = false;  // WebGL's programs are SDL's own, compiled once
#else
constexpr bool kWarm = true;
#endif
// The page's canvas keeps its pixels from frame to frame (its WebGL
// context asks for that), so a frame redraws only where something changed:
// on a phone's canvas a frame filled in full is most of a frame's time on
// WebGL on the CPU, while the success screen's stars, sparks and button
// cover a small share of it. A desktop window's back buffer is undefined
// after a swap.
#ifdef __EMSCRIPTEN__
constexpr bool kKeptOutput = true;
#else
constexpr bool kKeptOutput = false;
#endif
// A frame redraws its changed places one by one, up to this many after
// those that meet are joined (the success screen's sparks are a hundred
// small ones), and only while they are under this share of the output:
// past that one fill of the whole output costs less.
constexpr std::size_t kMostPlaces = 64;
constexpr double kMostChanged = 0.5;

struct Texture {
    sdl::TexturePtr tex;
    int w = 0, h = 0;
    bool opaque = false;  // no alpha channel: every pixel covers what lies under it
};

// A text rendered ahead, on a worker.
struct TextTask : SdlWorkers::Task {
    TextTask(SdlText& t, SdlText::Job s) : text(t), job(std::move(s)) {}
    void run() override { surface = text.renderAnywhere(job); }
    SdlText& text;
    SdlText::Job job;
    sdl::SurfacePtr surface;
};

struct TextTexture {
    std::uint64_t revision = ~0ull;
    int px = 0;
    Texture t;
    std::uint64_t lastFrame = 0;
    // Rendering ahead for another revision or size.
    std::shared_ptr<TextTask> task;
    std::uint64_t taskRevision = 0;
    int taskPx = 0;
};

std::uint64_t key(Handle h) { return (static_cast<std::uint64_t>(h.index) << 32) | h.generation; }

// One object as a frame drew it: what it was and where. Any edit of the
// object bumps its revision, and a change of an ancestor shows in the
// placement, so an equal entry in the next frame draws the same pixels.
struct Drawn {
    const Node* node = nullptr;  // valid during its own frame only
    Handle self;
    std::uint64_t revision = 0;
    Placement p;
    SDL_Rect box{};     // the output pixels it may touch (kept output only)
    bool drew = false;  // and it drew there (an image still coming draws nothing)

    [[nodiscard]] bool same(const Drawn& o) const {
        return self == o.self && revision == o.revision && p.x == o.p.x && p.y == o.p.y && p.scaleX == o.p.scaleX &&
               p.scaleY == o.p.scaleY && p.opacity == o.p.opacity;
    }
};

bool meets(const SDL_Rect& a, const SDL_Rect& b) {
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

SDL_Rect joined(const SDL_Rect& a, const SDL_Rect& b) {
    const int x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
    const int x1 = std::max(a.x + a.w, b.x + b.w), y1 = std::max(a.y + a.h, b.y + b.h);
    return {x0, y0, x1 - x0, y1 - y0};
}

// What of an object and its placement decides its pixels: two objects
// alike draw the same, whichever objects they are. Texts are never alike
// (their pixels are rendered apart).
struct Look {
    NodeType type = NodeType::Group;
    std::string file;
    double width = 0, height = 0, radius = 0;
    std::optional<Color> tint;
    Color fill;
    Filter mag = Filter::Nearest, min = Filter::Linear;
    Placement p;

    Look(const Node& n, const Placement& at)
        : type(n.type),
          file(n.file),
          width(n.width),
          height(n.height),
          radius(n.radius),
          tint(n.tint),
          fill(n.fill),
          mag(n.magFilter),
          min(n.minFilter),
          p(at) {}
    [[nodiscard]] bool alike(const Look& o) const {
        return type != NodeType::Text && type == o.type && file == o.file && width == o.width && height == o.height &&
               radius == o.radius && tint == o.tint && fill == o.fill && mag == o.mag && min == o.min && p.x == o.p.x &&
               p.y == o.p.y && p.scaleX == o.p.scaleX && p.scaleY == o.p.scaleY && p.opacity == o.p.opacity;
    }
};

// The settled bottom of the picture, drawn once into a texture of the
// output's size: the first `held` objects of the frame that made it.
struct Layer {
    sdl::TexturePtr tex;
    const Stage* stage = nullptr;
    int w = 0, h = 0;
    double scale = 0, offX = 0, offY = 0;
    std::vector<Drawn> held;
    bool onWindow = false;  // made on the window this frame: already shown there
};

// The bottom of the screen that may come next (Stage::comingBottom), drawn
// ahead on a frame with nothing to draw: that screen's first frame takes it
// as its layer when its own bottom is alike.
struct Coming {
    sdl::TexturePtr tex;
    int w = 0, h = 0;
    double scale = 0, offX = 0, offY = 0;
    std::vector<Look> looks;    // what it holds; empty: nothing
    std::uint64_t version = 0;  // the stage's version it was last found alike at
};

// OpenGL on the CPU (Mesa's llvmpipe here) compiles a program for each new
// mix of texture format, power-of-two sides, filter, blend and target the
// first time a draw uses it: tens of milliseconds, on the frame that does.
// So the mixes a texture made or drawn will want are noted, and still
// frames draw each once, two pixels in a corner of the window (which the
// next drawn frame covers whole) or of a small target like the layer's.
class Warmer {
public:
    // A texture made: drawn smoothly, blended (as in a fade), or copied if
    // it has no alpha, on the window and into the layer.
    void made(SDL_Texture* tex) {
        const Kind k = kindOf(tex);
        for (const bool toTarget : {false, true}) {
            want({k, SDL_BLENDMODE_BLEND, SDL_ScaleModeLinear, toTarget});
            if (!SDL_ISPIXELFORMAT_ALPHA(k.format)) want({k, SDL_BLENDMODE_NONE, SDL_ScaleModeLinear, toTarget});
        }
    }
    // A texture to be copied onto the window as it is (the layer).
    void copied(SDL_Texture* tex) { want({kindOf(tex), SDL_BLENDMODE_NONE, SDL_ScaleModeNearest, false}); }
    // Plain colour blended, as rounded rectangles are drawn; and texts,
    // which are made on the frame that first draws them, in format at any
    // size: blended and smooth, sides of a power of two or not.
    void colourAndTexts(Uint32 format) {
        for (const bool toTarget : {false, true}) {
            want({Kind{}, SDL_BLENDMODE_BLEND, SDL_ScaleModeNearest, toTarget});
            for (const bool potW : {false, true}) {
                for (const bool potH : {false, true}) {
                    want({{format, potW, potH}, SDL_BLENDMODE_BLEND, SDL_ScaleModeLinear, toTarget});
                }
            }
        }
    }
    // A draw with tex (null: plain colour) in the renderer's state now:
    // the same on the other target, and blended, are wanted too.
    void drew(SDL_Renderer* r, SDL_Texture* tex, SDL_BlendMode blend, SDL_ScaleMode scale) {
        const Kind k = tex ? kindOf(tex) : Kind{};
        const bool toTarget = SDL_GetRenderTarget(r) != nullptr;
        const Mix m{k, blend, tex ? scale : SDL_ScaleModeNearest, toTarget};
        if (std::find(done_.begin(), done_.end(), m) == done_.end()) done_.push_back(m);
        for (const bool t : {false, true}) {
            want({k, blend, m.scale, t});
            want({k, SDL_BLENDMODE_BLEND, m.scale, t});
        }
    }
    // Draws one wanted mix (one a frame: each may compile); false when
    // none is left.
    bool step(SDL_Renderer* r, Uint32 targetFormat) {
        std::erase_if(due_, [this](const Mix& m) { return std::find(done_.begin(), done_.end(), m) != done_.end(); });
        if (due_.empty()) return false;
        const Mix m = due_.front();
        due_.erase(due_.begin());
        done_.push_back(m);
        if (m.toTarget) {
            if (!target_) target_.reset(SDL_CreateTexture(r, targetFormat, SDL_TEXTUREACCESS_TARGET, 4, 4));
            if (!target_ || SDL_SetRenderTarget(r, target_.get()) != 0) return true;
        }
        if (m.kind.format == 0) {
            const SDL_Vertex v[3] = {{{0, 0}, {255, 255, 255, 128}, {0, 0}},
                                     {{2, 0}, {255, 255, 255, 128}, {0, 0}},
                                     {{0, 2}, {255, 255, 255, 128}, {0, 0}}};
            SDL_SetRenderDrawBlendMode(r, m.blend);
            SDL_RenderGeometry(r, nullptr, v, 3, nullptr, 0);
            SDL_RenderFlush(r);  // compiled here, on this still frame
            SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
        } else if (SDL_Texture* t = sample(r, m.kind)) {
            SDL_SetTextureBlendMode(t, m.blend);
            // OpenGL's SDL binds the texture to set its filter behind its
            // note of the bound one; an update clears the note.
            SDL_SetTextureScaleMode(t, m.scale);
            const Uint32 zero = 0;
            const SDL_Rect one{0, 0, 1, 1};
            SDL_UpdateTexture(t, &one, &zero, 4);
            SDL_SetTextureAlphaMod(t, 128);
            const SDL_FRect dst{0, 0, 2, 2};
            SDL_RenderCopyF(r, t, nullptr, &dst);
            SDL_RenderFlush(r);
        }
        if (m.toTarget) SDL_SetRenderTarget(r, nullptr);
        return true;
    }

private:
    struct Kind {
        Uint32 format = 0;  // 0: no texture
        bool potW = false, potH = false;
        bool operator==(const Kind&) const = default;
    };
    struct Mix {
        Kind kind;
        SDL_BlendMode blend = SDL_BLENDMODE_BLEND;
        SDL_ScaleMode scale = SDL_ScaleModeLinear;
        bool toTarget = false;
        bool operator==(const Mix&) const = default;
    };
    static Kind kindOf(SDL_Texture* tex) {
        Kind k{};
        int w = 0, h = 0;
        SDL_QueryTexture(tex, &k.format, nullptr, &w, &h);
        k.potW = (w & (w - 1)) == 0;
        k.potH = (h & (h - 1)) == 0;
        return k;
    }
    void want(const Mix& m) {
        if (std::find(done_.begin(), done_.end(), m) == done_.end() &&
            std::find(due_.begin(), due_.end(), m) == due_.end()) {
            due_.push_back(m);
        }
    }
    // A texture of the kind: 2 pixels a side for a power of two, 3 if not.
    SDL_Texture* sample(SDL_Renderer* r, const Kind& k) {
        for (auto& [kind, tex] : samples_) {
            if (kind == k) return tex.get();
        }
        const int w = k.potW ? 2 : 3, h = k.potH ? 2 : 3;
        sdl::TexturePtr t(SDL_CreateTexture(r, k.format, SDL_TEXTUREACCESS_STATIC, w, h));
        if (!t) return nullptr;
        samples_.emplace_back(k, std::move(t));
        return samples_.back().second.get();
    }
    std::vector<Mix> done_, due_;  // drawn once already; to draw on still frames
    std::vector<std::pair<Kind, sdl::TexturePtr>> samples_;
    sdl::TexturePtr target_;
};

// The surface as PNG bytes, appended to out; false with SDL's error.
bool encodePng(SDL_Surface* s, std::string& out, std::string& error) {
    SDL_RWops* rw = SDL_AllocRW();
    if (!rw) {
        error = SDL_GetError();
        return false;
    }
    rw->hidden.unknown.data1 = &out;
    rw->write = [](SDL_RWops* self, const void* p, size_t size, size_t n) -> size_t {
        static_cast<std::string*>(self->hidden.unknown.data1)->append(static_cast<const char*>(p), size * n);
        return n;
    };
    rw->size = [](SDL_RWops* self) -> Sint64 {
        return static_cast<Sint64>(static_cast<std::string*>(self->hidden.unknown.data1)->size());
    };
    rw->seek = [](SDL_RWops* self, Sint64 offset, int whence) -> Sint64 {
        // Only where it is now, the end: the encoder writes straight on.
        const auto end = static_cast<Sint64>(static_cast<std::string*>(self->hidden.unknown.data1)->size());
        return (whence == RW_SEEK_CUR || whence == RW_SEEK_END) && offset == 0 ? end : -1;
    };
    rw->close = [](SDL_RWops* self) -> int {
        SDL_FreeRW(self);
        return 0;
    };
    const bool ok = IMG_SavePNG_RW(s, rw, 1) == 0;
    if (!ok) error = SDL_GetError();
    return ok;
}

}  // namespace

struct SdlRenderer::Impl {
    SDL_Renderer* renderer = nullptr;
    SdlText& textMaker;
    bool software = false;  // SDL's software renderer, blitting surfaces
    std::string assetDir;
    SdlWorkers workers;  // before what hands them work, so they stop after it
    SdlImages images;
    std::unordered_map<std::string, Texture> plainImages;  // loaded the plain way, without shortcuts
    std::unordered_map<std::uint64_t, TextTexture> texts, plainTexts;
    std::vector<Uint32> pixels;  // scratch for mirroring a sprite
    std::vector<SDL_Vertex> verts;
    std::vector<int> indices;
    double cw = 800, ch = 1200;
    double scale = 1, offX = 0, offY = 0;
    int outW = 0, outH = 0;  // the output in pixels, as layout() found it
    SDL_Rect picture{};      // the part of the output the picture shows in
    Insets insets;           // of a screen of insetsForW x insetsForH pixels
    int insetsForW = 0, insetsForH = 0;
    std::uint64_t frame = 0;
    EventLog* log = nullptr;

    // What stays put from frame to frame is drawn once into the layer and
    // the layer copied in each frame: full-screen scaled backdrops cost a
    // software renderer most of a frame. Off: every object every frame.
    bool layerCache = true;
    bool bakeOnEntry = kBakeOnEntry;
    bool layerBroken = false;  // no render targets here: never try again
    bool shortcuts = true;     // sprites, panels and opaque copies
    const bool sameBlend = sameBlendAsSdl();
    const Uint32 layerFormat;
    SdlPanels panels;  // rounded rectangles on the software renderer
    Layer layer;
    Coming coming;
    std::vector<Drawn> comingList;        // the coming bottom's objects (scratch)
    bool tookComing = false;              // the last render() took the coming bottom as its layer
    std::vector<Drawn> drawn, lastDrawn;  // this frame's objects and the last one's
    std::size_t lastSettled = 0;          // bottom objects last frame shared with the one before
    std::size_t fromLayer = 0;            // bottom objects this frame took from the layer
    bool settledLayer = false;            // and the layer was made on this screen's earlier frames
    bool enteredLayer = false;            // the layer was made on this screen's first frame
    bool entryMissed = false;             // and changed in the next: not again until some stay put
    bool entryTopUp = false;              // a layer made on entry takes the small objects that settle over it once
    // OpenGL (llvmpipe here) stalls a frame that draws a layer and copies
    // it in: the frame waits for the layer's drawing to be finished first.
    // So a layer is made on a frame with nothing to draw (idle) when one
    // comes soon; a screen that keeps moving gets it in a drawn frame.
    std::size_t bakeWaiting = 0;  // bottom objects to put in the layer when idle
    int bakeWaited = 0;           // drawn frames it has waited
    std::vector<Drawn> banded;    // the bottom objects the layer's bands so far hold
    int bands = 0;                // bands drawn of them
    std::vector<Drawn> ready;     // what the layer holds once all are drawn, till a frame draws it so
    std::vector<Drawn> inFull;    // a view fading in as it will be drawn (scratch)
    bool adopted = false;         // this frame took the layer made ahead
    bool referringAhead = false;  // refer() is walking the stage's ahead layer
    // What the output shows now, when it keeps its pixels between frames:
    // the objects of the frame drawn last and where it laid them out.
    bool keptOutput = kKeptOutput;
    bool outputKnown = false;
    std::vector<Drawn> onOutput;
    int onOutW = 0, onOutH = 0;
    double onScale = 0, onOffX = 0, onOffY = 0;
    std::vector<SDL_Rect> places;  // where this frame redraws
    bool inPart = false;           // this frame redrew those only
    bool drewOne = false;          // the last draw() drew
    sdl::TexturePtr spare;         // one pixel, updated to clear SDL's note of the bound texture
    const bool warm;               // OpenGL on the desktop: still frames draw each new mix once
    Warmer warmer;

    Impl(SDL_Renderer* r, SdlText& t, const Setup& s)
        : renderer(r),
          textMaker(t),
          software(s.software),
          assetDir(s.assetDir),
          workers(threads()),
          images(r, s.software, workers),
          log(s.console),
          layerFormat(s.layerFormat),
          panels(r, s.layerFormat),
          warm(kWarm && !s.software) {
        images.setAssetDir(assetDir);
        if (warm) {
            images.onMade([this](SDL_Texture* made) { warmer.made(made); });
            warmer.colourAndTexts(SDL_PIXELFORMAT_ARGB8888);  // SdlText's surfaces, which OpenGL takes as they are
        }
        layout();
    }

    // SDL sets a texture's filter on the spot, not in its queue of draws, so
    // the texture's draws still queued would take the new filter; and its
    // OpenGL renderers bind the texture behind their own note of which one is
    // bound, so the next draw of the texture they think bound draws this one.
    // A change is therefore made after the queue is drawn, and followed by an
    // update of a spare pixel, after which SDL binds afresh. Setting the same
    // filter again is skipped: in the browser it is four WebGL calls.
    void setScaleMode(SDL_Texture* t, SDL_ScaleMode mode) {
        SDL_ScaleMode now = SDL_ScaleModeNearest;
        if (SDL_GetTextureScaleMode(t, &now) == 0 && now == mode) return;
        SDL_RenderFlush(renderer);
        SDL_SetTextureScaleMode(t, mode);
        if (software) return;
        if (!spare) spare.reset(SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, 1, 1));
        const Uint32 pixel = 0;
        if (spare) SDL_UpdateTexture(spare.get(), nullptr, &pixel, sizeof pixel);
    }

    // Threads decoding images and rendering texts ahead: two at most, fewer
    // on a small machine.
    static int threads() {
#ifdef __EMSCRIPTEN__
        return 0;  // the page is built without threads: frames do what they need
#endif
        const int cores = static_cast<int>(std::thread::hardware_concurrency());
        return std::clamp(cores - 1, 0, 2);
    }

    void say(const std::string& s) {
        if (log) {
            log->console(s);
        } else {
            SDL_Log("%s", s.c_str());
        }
    }

    void layout() {
        SDL_GetRendererOutputSize(renderer, &outW, &outH);
        // The safe rectangle: the screen the insets were measured on, fitted
        // to the output as it is now, less the insets; the whole output
        // where there are none.
        double sx = 0, sy = 0, sw = outW, sh = outH;
        if (insetsForW > 0 && insetsForH > 0 && insets != Insets{}) {
            const double k = std::min(outW / static_cast<double>(insetsForW), outH / static_cast<double>(insetsForH));
            const PixelRect safe = safeRect(insetsForW, insetsForH, insets);
            sx = (outW - insetsForW * k) / 2 + safe.x * k;
            sy = (outH - insetsForH * k) / 2 + safe.y * k;
            sw = safe.width * k;
            sh = safe.height * k;
        }
        // A content area made to the screen's shape was rounded up to whole
        // units, and a window made to that shape to whole pixels, so fitting
        // it leaves a strip of less than a unit and a pixel: fill the output
        // instead and let that fraction fall off the edges. Offsets in
        // whole pixels, because the software renderer truncates a drawn
        // rectangle's corner and size each on its own: with a fractional
        // corner a full-screen picture lost its last column.
        const double fit = std::min(sw / cw, sh / ch);
        const bool shaped = sw - cw * fit < fit + 1 && sh - ch * fit < fit + 1;
        scale = shaped ? std::max(sw / cw, sh / ch) : fit;
        offX = std::round(sx + (sw - cw * scale) / 2);
        offY = std::round(sy + (sh - ch * scale) / 2);
        // What shows of the picture: the whole pixels of the content area
        // that lie within the safe rectangle.
        const int x0 = static_cast<int>(std::ceil(std::max(sx, offX) - 1e-9));
        const int y0 = static_cast<int>(std::ceil(std::max(sy, offY) - 1e-9));
        const int x1 = static_cast<int>(std::floor(std::min(sx + sw, offX + cw * scale) + 1e-9));
        const int y1 = static_cast<int>(std::floor(std::min(sy + sh, offY + ch * scale) + 1e-9));
        picture = {std::max(0, x0), std::max(0, y0), std::min(outW, x1) - std::max(0, x0),
                   std::min(outH, y1) - std::max(0, y0)};
    }

    // Black around the picture, over whatever was drawn there: the stars
    // flying in and Next sliding in start beyond the content area, and
    // nothing of the game may show under a notch or a home indicator.
    void fillBars() {
        const SDL_Rect& c = picture;
        SDL_Rect strips[4];
        int n = 0;
        if (c.y > 0) strips[n++] = {0, 0, outW, c.y};
        if (c.y + c.h < outH) strips[n++] = {0, c.y + c.h, outW, outH - c.y - c.h};
        if (c.x > 0) strips[n++] = {0, c.y, c.x, c.h};
        if (c.x + c.w < outW) strips[n++] = {c.x + c.w, c.y, outW - c.x - c.w, c.h};
        if (n == 0) return;
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
        if (warm) warmer.drew(renderer, nullptr, SDL_BLENDMODE_NONE, SDL_ScaleModeNearest);
        SDL_RenderFillRects(renderer, strips, n);
        SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
    }

    // An image the way SDL_image loads one, for drawing without shortcuts.
    const Texture* plainImage(const std::string& file) {
        auto it = plainImages.find(file);
        if (it != plainImages.end()) return it->second.tex ? &it->second : nullptr;
        Texture t;
        if (sdl::SurfacePtr s = sdl::loadImage(assetDir + "/" + file)) {
            t.tex.reset(SDL_CreateTextureFromSurface(renderer, s.get()));
        }
        if (t.tex) {
            Uint32 format = 0;
            SDL_QueryTexture(t.tex.get(), &format, nullptr, &t.w, &t.h);
            t.opaque = !SDL_ISPIXELFORMAT_ALPHA(format);
        } else {
            say("image: cannot load " + file + ": " + IMG_GetError());
        }
        auto& slot = plainImages[file] = std::move(t);
        return slot.tex ? &slot : nullptr;
    }

    // Every image the stage refers to, shown or not, at the size it would
    // be drawn, and every text not hidden (a transparent one may be fading
    // in): what is coming is made before it shows.
    void refer(const Stage& stage, Handle h, double sx, double sy, bool shown) {
        const Node* n = stage.find(h);
        if (!n) return;
        sx *= n->scaleX;
        sy *= n->scaleY;
        shown = shown && n->visible;
        if (n->type == NodeType::Group) {
            for (Handle c : n->children) refer(stage, c, sx, sy, shown);
        } else if (n->type == NodeType::Text) {
            // Only the software renderer has drawing of its own to do
            // meanwhile; elsewhere the frame would only wait for it.
            if (shown && software) textAhead(*n);
        } else if ((n->type == NodeType::Image || n->type == NodeType::Button) && !n->file.empty()) {
            const float dw = static_cast<float>(std::abs(n->width * sx) * scale);
            const float dh = static_cast<float>(std::abs(n->height * sy) * scale);
            images.refer(n->file, {static_cast<int>(dw), static_cast<int>(dh)}, n->magFilter == Filter::Linear,
                         n->minFilter == Filter::Linear, referringAhead);
        }
    }

    [[nodiscard]] int textPx(const Node& n) const { return std::max(1, static_cast<int>(std::lround(n.size * scale))); }
    [[nodiscard]] std::optional<double> textWrap(const Node& n) const {
        std::optional<double> wrapPx;
        if (n.wrap) wrapPx = *n.wrap * scale;
        return wrapPx;
    }

    // A text coming into view (or changing) is rendered on a worker from
    // the frame that first shows it is coming.
    void textAhead(const Node& n) {
        const int px = textPx(n);
        auto& e = texts[key(n.self)];
        if ((e.revision == n.revision && e.px == px) || (e.task && e.taskRevision == n.revision && e.taskPx == px))
            return;
        e.task = std::make_shared<TextTask>(textMaker, SdlText::job(n, px, textWrap(n)));
        e.taskRevision = n.revision;
        e.taskPx = px;
        e.lastFrame = frame;
        workers.push(e.task);
    }

    const Texture* text(const Node& n) {
        const int px = textPx(n);
        auto& e = (shortcuts ? texts : plainTexts)[key(n.self)];
        e.lastFrame = frame;
        if (e.revision == n.revision && e.px == px) return e.t.tex ? &e.t : nullptr;
        e.t = {};
        e.revision = n.revision;
        e.px = px;
        sdl::SurfacePtr all;
        if (e.task && e.taskRevision == n.revision && e.taskPx == px) {
            // While it renders, the software renderer carries out what it
            // was asked to draw so far (see SdlImages::finish).
            if (software && !workers.finished(e.task)) SDL_RenderFlush(renderer);
            workers.take(e.task);
            all = std::move(e.task->surface);
        } else {
            all = textMaker.render(n, px, textWrap(n));
        }
        e.task.reset();
        if (!all) return nullptr;
        e.t.tex.reset(SDL_CreateTextureFromSurface(renderer, all.get()));
        e.t.w = all->w;
        e.t.h = all->h;
        if (!e.t.tex) return nullptr;
        SDL_SetTextureBlendMode(e.t.tex.get(), SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(e.t.tex.get(), SDL_ScaleModeLinear);
        return &e.t;
    }

    // The rounded rectangle as a fan of triangles around its centre, in
    // verts and indices.
    SDL_Color fan(const Node& n, const Placement& p) {
        const float cx = static_cast<float>(offX + p.x * scale), cy = static_cast<float>(offY + p.y * scale);
        const float hw = static_cast<float>(std::abs(n.width * p.scaleX) * scale / 2);
        const float hh = static_cast<float>(std::abs(n.height * p.scaleY) * scale / 2);
        const float r = std::min({static_cast<float>(n.radius * std::abs(p.scaleX) * scale), hw, hh});
        const SDL_Color c{static_cast<Uint8>(n.fill.r * 255), static_cast<Uint8>(n.fill.g * 255),
                          static_cast<Uint8>(n.fill.b * 255),
                          static_cast<Uint8>(std::clamp(p.opacity, 0.0, 1.0) * 255)};
        roundedRectFan(cx, cy, hw, hh, r, c, verts, indices);
        return c;
    }

    void roundedRect(const Node& n, const Placement& p) {
        drewOne = true;
        const SDL_Color c = fan(n, p);
        if (shortcuts && software && panels.draw(verts, c, outW, outH, frame)) return;
        if (warm) warmer.drew(renderer, nullptr, SDL_BLENDMODE_BLEND, SDL_ScaleModeNearest);
        SDL_RenderGeometry(renderer, nullptr, verts.data(), static_cast<int>(verts.size()), indices.data(),
                           static_cast<int>(indices.size()));
    }

    void draw(const Node& n, const Placement& p) {
        drewOne = false;
        if (n.type == NodeType::Rect) {
            roundedRect(n, p);
            return;
        }
        const double cx = offX + p.x * scale, cy = offY + p.y * scale;
        int flip = SDL_FLIP_NONE;
        if (p.scaleX < 0) flip |= SDL_FLIP_HORIZONTAL;
        if (p.scaleY < 0) flip |= SDL_FLIP_VERTICAL;
        SDL_Texture* tex = nullptr;
        double dw, dh;
        // A copy made at the drawn size is drawn at its own whole size, from
        // where the unrounded size puts it, as SDL takes the rectangle.
        float copyW = 0, copyH = 0;
        SDL_ScaleMode mode = SDL_ScaleModeLinear;
        bool opaque = false, sized = false;
        if (n.type == NodeType::Text) {
            const Texture* t = text(n);
            if (!t) return;
            tex = t->tex.get();
            // Rendered at the output's density already: drawn at its own size.
            dw = t->w * std::abs(p.scaleX);
            dh = t->h * std::abs(p.scaleY);
        } else {
            dw = std::abs(n.width * p.scaleX) * scale;
            dh = std::abs(n.height * p.scaleY) * scale;
            // Wholly off the output it draws no pixel (as SDL would find):
            // not waited for, it goes on decoding for when it comes in.
            if (shortcuts && (cx + dw / 2 <= 0 || cy + dh / 2 <= 0 || cx - dw / 2 >= outW || cy - dh / 2 >= outH)) {
                return;
            }
            const SdlImages::Size want{static_cast<int>(static_cast<float>(dw)),
                                       static_cast<int>(static_cast<float>(dh))};
            int imageW = 0, imageH = 0;
            if (shortcuts) {
                std::string error;
                const SdlImages::Found f = images.get(n.file, want, software ? flip : 0, error);
                if (!error.empty()) say("image: cannot load " + n.file + ": " + error);
                tex = f.tex;
                imageW = f.imageW;
                imageH = f.imageH;
                opaque = f.opaque;
                sized = f.sized;
            } else if (const Texture* t = plainImage(n.file)) {
                tex = t->tex.get();
                imageW = t->w;
                imageH = t->h;
                opaque = t->opaque;
            }
            if (!tex) return;
            // Drawn larger than its pixels: nearest; smaller: linear.
            const bool magnified = dw * dh > static_cast<double>(imageW) * imageH;
            const Filter f = magnified ? n.magFilter : n.minFilter;
            mode = f == Filter::Nearest ? SDL_ScaleModeNearest : SDL_ScaleModeLinear;
            if (sized) {
                copyW = static_cast<float>(want.w);
                copyH = static_cast<float>(want.h);
                flip = SDL_FLIP_NONE;
            } else {
                setScaleMode(tex, mode);
                sized = want.w == imageW && want.h == imageH;
                if (software && shortcuts && !sized) {
                    if (SDL_Texture* s = sprite(n.file, tex, want, flip, mode)) {
                        tex = s;
                        copyW = static_cast<float>(want.w);
                        copyH = static_cast<float>(want.h);
                        flip = SDL_FLIP_NONE;
                        sized = true;
                    }
                }
            }
        }
        SDL_FRect dst{static_cast<float>(cx - dw / 2), static_cast<float>(cy - dh / 2), static_cast<float>(dw),
                      static_cast<float>(dh)};
        if (copyW > 0) {
            dst.w = copyW;
            dst.h = copyH;
        }
        const Color mod = n.type == NodeType::Text ? n.color : n.tint.value_or(Color{1, 1, 1});
        const Uint8 r = static_cast<Uint8>(mod.r * 255), g = static_cast<Uint8>(mod.g * 255),
                    b = static_cast<Uint8>(mod.b * 255);
        const Uint8 alpha = static_cast<Uint8>(std::clamp(p.opacity, 0.0, 1.0) * 255);
        SDL_SetTextureColorMod(tex, r, g, b);
        SDL_SetTextureAlphaMod(tex, alpha);
        // An image with no alpha channel drawn whole, untinted, covers what
        // lies under it: blending it at alpha 255 gives its own pixels, so
        // it is copied. (SDL's software renderer steps through an image
        // scaled by nearest neighbour differently when it blends: there only
        // the linear or unscaled copy is the same.)
        const bool copy = shortcuts && opaque && alpha == 255 && (r & g & b) == 255 &&
                          (!software || sized || mode == SDL_ScaleModeLinear);
        SDL_SetTextureBlendMode(tex, copy ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
        if (warm) warmer.drew(renderer, tex, copy ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND, mode);
        SDL_RenderCopyExF(renderer, tex, nullptr, &dst, 0, nullptr, static_cast<SDL_RendererFlip>(flip));
        drewOne = true;
    }

    // The software renderer scales an image, or mirrors it, into a new
    // surface every time it draws it, then blits that: in a frame of the
    // success screen that is a hundred surfaces made and freed. A sprite is
    // that surface kept: the image scaled the same way once, mirrored pixel
    // for pixel, and blitted unscaled with the same colour and alpha, so the
    // pixels come out the same. On success dst is resized to the sprite's
    // own size.
    SDL_Texture* sprite(const std::string& file, SDL_Texture* image, SdlImages::Size want, int flip,
                        SDL_ScaleMode mode) {
        const int w = want.w, h = want.h;
        if (w <= 0 || h <= 0) return nullptr;
        Uint32 format = 0;
        SDL_QueryTexture(image, &format, nullptr, nullptr, nullptr);
        // Scaled by nearest neighbour while blending, SDL steps through the
        // image its own way: only a plain copy is the same there.
        if (mode != SDL_ScaleModeLinear && !flip) return nullptr;
        // SDL mirrors 32-bit images with alpha, after scaling them into ARGB.
        if (flip && (SDL_BITSPERPIXEL(format) != 32 || !SDL_ISPIXELFORMAT_ALPHA(format))) return nullptr;

        SDL_Texture* before = SDL_GetRenderTarget(renderer);
        sdl::TexturePtr scaled(SDL_CreateTexture(renderer, format, SDL_TEXTUREACCESS_TARGET, w, h));
        if (scaled && SDL_SetRenderTarget(renderer, scaled.get()) == 0) {
            SDL_SetTextureBlendMode(image, SDL_BLENDMODE_NONE);
            SDL_SetTextureColorMod(image, 255, 255, 255);
            SDL_SetTextureAlphaMod(image, 255);
            SDL_RenderCopy(renderer, image, nullptr, nullptr);
            SDL_SetTextureBlendMode(image, SDL_BLENDMODE_BLEND);
            if (flip) {
                pixels.resize(static_cast<std::size_t>(w) * h);
                sdl::TexturePtr mirrored;
                const Uint32 argb = SDL_PIXELFORMAT_ARGB8888;
                if (SDL_RenderReadPixels(renderer, nullptr, argb, pixels.data(), w * 4) == 0) {
                    mirror(w, h, flip);
                    mirrored.reset(SDL_CreateTexture(renderer, argb, SDL_TEXTUREACCESS_STATIC, w, h));
                    if (mirrored) SDL_UpdateTexture(mirrored.get(), nullptr, pixels.data(), w * 4);
                }
                scaled = std::move(mirrored);
            }
        } else {
            scaled.reset();
        }
        SDL_SetRenderTarget(renderer, before);
        if (!scaled) return nullptr;  // drawn as it is
        SDL_Texture* made = scaled.get();
        images.keep(file, want, flip, std::move(scaled));
        return made;
    }

    void mirror(int w, int h, int flip) {
        const auto row = [&](int y) { return pixels.begin() + static_cast<std::ptrdiff_t>(y) * w; };
        if (flip & SDL_FLIP_HORIZONTAL) {
            for (int y = 0; y < h; ++y) std::reverse(row(y), row(y + 1));
        }
        if (flip & SDL_FLIP_VERTICAL) {
            for (int y = 0; y < h / 2; ++y) std::swap_ranges(row(y), row(y + 1), row(h - 1 - y));
        }
    }

    // Black under the picture. Where the first object is an opaque image
    // drawn whole, copied over every pixel it covers (see draw), only what
    // it leaves uncovered is blacked: clearing a large output costs the
    // software renderer as much as copying the image in.
    void clear() {
        SDL_Rect c{};
        if (!(software && shortcuts && !drawn.empty() && covers(*drawn.front().node, drawn.front().p, c))) {
            SDL_RenderClear(renderer);
            return;
        }
        const int x1 = std::min(outW, c.x + c.w), y1 = std::min(outH, c.y + c.h), x0 = std::max(0, c.x),
                  y0 = std::max(0, c.y);
        SDL_Rect strips[4];
        int n = 0;
        if (y0 > 0) strips[n++] = {0, 0, outW, y0};
        if (y1 < outH) strips[n++] = {0, y1, outW, outH - y1};
        if (x0 > 0) strips[n++] = {0, y0, x0, y1 - y0};
        if (x1 < outW) strips[n++] = {x1, y0, outW - x1, y1 - y0};
        if (n == 0) return;
        SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
        SDL_RenderFillRects(renderer, strips, n);
        SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
    }

    // The pixels an image object copies over (software renderer): one
    // already known to have no alpha channel, at full opacity, untinted,
    // drawn unscaled or smoothly scaled.
    bool covers(const Node& n, const Placement& p, SDL_Rect& out) const {
        if ((n.type != NodeType::Image && n.type != NodeType::Button) || n.tint || p.scaleX < 0 || p.scaleY < 0) {
            return false;
        }
        if (static_cast<Uint8>(std::clamp(p.opacity, 0.0, 1.0) * 255) != 255) return false;
        const auto facts = images.known(n.file);
        if (!facts || !facts->opaque) return false;
        const int w = facts->w, h = facts->h;
        const double dw = std::abs(n.width * p.scaleX) * scale, dh = std::abs(n.height * p.scaleY) * scale;
        const SDL_FRect dst{static_cast<float>(offX + p.x * scale - dw / 2),
                            static_cast<float>(offY + p.y * scale - dh / 2), static_cast<float>(dw),
                            static_cast<float>(dh)};
        const bool magnified = dw * dh > static_cast<double>(w) * h;
        const bool linear = (magnified ? n.magFilter : n.minFilter) == Filter::Linear;
        const bool sized = static_cast<int>(dst.w) == w && static_cast<int>(dst.h) == h;
        if (!linear && !sized) return false;
        // Where SDL puts it: each side taken to whole pixels by truncation.
        out = {static_cast<int>(dst.x), static_cast<int>(dst.y), static_cast<int>(dst.w), static_cast<int>(dst.h)};
        return true;
    }

    // Draws the stage: the layer and what lies above it, or all of it; on
    // an output that kept the last frame, only where that differs.
    void drawStage(const Stage& stage) {
        drawn.clear();
        stage.draw([this](const Node& n, const Placement& p) { drawn.push_back({&n, n.self, n.revision, p}); });
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        std::size_t from = 0;
        if (layerCache && !layerBroken) from = useLayer(stage);
        // A layer made on the screen's first frame says nothing yet of the
        // screen standing: what waits for that still waits.
        fromLayer = enteredLayer ? 0 : from;
        settledLayer = fromLayer > 0 && !adopted;
        const bool kept = keptOutput && shortcuts && !layer.onWindow;
        if (kept) {
            for (Drawn& d : drawn) d.box = box(*d.node, d.p);
        }
        inPart = kept && changedPlaces();
        if (inPart) {
            for (const SDL_Rect& r : places) {
                SDL_RenderSetClipRect(renderer, &r);
                if (from > 0) {
                    SDL_RenderCopy(renderer, layer.tex.get(), &r, &r);  // the layer is the output's size
                } else {
                    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
                    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
                    SDL_RenderFillRect(renderer, &r);
                    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
                }
                for (std::size_t i = from; i < drawn.size(); ++i) {
                    if (!meets(drawn[i].box, r)) continue;
                    draw(*drawn[i].node, drawn[i].p);
                    drawn[i].drew = drawn[i].drew || drewOne;
                }
                fillBars();
            }
            SDL_RenderSetClipRect(renderer, nullptr);
            // Those no place met are as the output shows them.
            for (std::size_t i = from; i < drawn.size() && i < onOutput.size(); ++i) {
                if (!drawn[i].drew && drawn[i].same(onOutput[i])) drawn[i].drew = onOutput[i].drew;
            }
        } else {
            if (from > 0 && !layer.onWindow) SDL_RenderCopy(renderer, layer.tex.get(), nullptr, nullptr);
            if (from == 0) clear();
            for (std::size_t i = from; i < drawn.size(); ++i) {
                draw(*drawn[i].node, drawn[i].p);
                drawn[i].drew = drewOne;
            }
            fillBars();
        }
        for (std::size_t i = 0; i < from; ++i) drawn[i].drew = true;  // the layer stands for them
        layer.onWindow = false;
        // A frame drawn with SDL's plain calls is one drawn for comparison,
        // of the same picture: it leaves the record as it is.
        if (shortcuts) outputKnown = kept;
        if (kept) {
            onOutput.assign(drawn.begin(), drawn.end());
            onOutW = outW;
            onOutH = outH;
            onScale = scale;
            onOffX = offX;
            onOffY = offY;
        }
        if (layerCache) std::swap(drawn, lastDrawn);
    }

    // The output pixels an object may touch: its rectangle, a pixel more
    // each way for smoothing, clipped to the output.
    SDL_Rect box(const Node& n, const Placement& p) {
        const double cx = offX + p.x * scale, cy = offY + p.y * scale;
        double w = std::abs(n.width * p.scaleX) * scale, h = std::abs(n.height * p.scaleY) * scale;
        if (n.type == NodeType::Text) {
            const Texture* t = text(n);
            if (!t) return {};
            w = t->w * std::abs(p.scaleX);
            h = t->h * std::abs(p.scaleY);
        }
        const int x0 = std::max(0, static_cast<int>(std::floor(cx - w / 2)) - 2);
        const int y0 = std::max(0, static_cast<int>(std::floor(cy - h / 2)) - 2);
        const int x1 = std::min(outW, static_cast<int>(std::ceil(cx + w / 2)) + 2);
        const int y1 = std::min(outH, static_cast<int>(std::ceil(cy + h / 2)) + 2);
        if (x1 <= x0 || y1 <= y0) return {};
        return {x0, y0, x1 - x0, y1 - y0};
    }

    // Where this frame differs from what the output shows (in places),
    // when those are few and small enough to redraw one by one; false to
    // draw the frame in full.
    bool changedPlaces() {
        places.clear();
        if (!outputKnown || onOutW != outW || onOutH != outH || onScale != scale || onOffX != offX || onOffY != offY) {
            return false;
        }
        const auto add = [this](SDL_Rect r) {
            if (r.w <= 0 || r.h <= 0) return;
            // Joined with every place it meets, and those with the rest.
            for (std::size_t i = 0; i < places.size();) {
                if (meets(places[i], r)) {
                    r = joined(places[i], r);
                    places[i] = places.back();
                    places.pop_back();
                    i = 0;
                } else {
                    ++i;
                }
            }
            places.push_back(r);
        };
        const std::size_t n = std::max(drawn.size(), onOutput.size());
        for (std::size_t i = 0; i < n; ++i) {
            const bool now = i < drawn.size(), before = i < onOutput.size();
            // One that drew nothing (its image was still coming) may draw now.
            if (now && before && drawn[i].same(onOutput[i]) && SDL_RectEquals(&drawn[i].box, &onOutput[i].box) &&
                onOutput[i].drew) {
                continue;
            }
            if (before) add(onOutput[i].box);
            if (now) add(drawn[i].box);
            if (places.size() > kMostPlaces) return false;
        }
        double area = 0;
        for (const SDL_Rect& r : places) area += static_cast<double>(r.w) * r.h;
        return area < kMostChanged * outW * outH;
    }

    // How many bottom objects the layer drew this frame (0: none). The
    // layer is made as soon as the bottom objects are known to stay put:
    // drawn alike in two frames running. It is made again to hold more only
    // for objects alike in three, so one that changes every other frame
    // never goes in.
    std::size_t useLayer(const Stage& stage) {
        if (layer.stage != &stage) {  // another stage's objects: nothing to compare
            dropLayer();
            layer.stage = &stage;
        }
        const int dw = outW, dh = outH;
        const Node* fading = fadingIn(stage);
        // A layer finished in bands is taken by the first frame that draws
        // what it holds: the next, or a fading view's first at full opacity.
        adopted = false;
        tookComing = false;
        if (!ready.empty()) {
            bool match = ready.size() <= drawn.size();
            for (std::size_t i = 0; match && i < ready.size(); ++i) match = ready[i].same(drawn[i]);
            if (match) {
                layer.held = ready;
                adopted = true;
            }
            if (match || !fading) ready.clear();
        }
        std::size_t same = 0;
        while (same < drawn.size() && same < lastDrawn.size() && drawn[same].same(lastDrawn[same])) ++same;
        bool valid = layer.tex && !layer.held.empty() && layer.w == dw && layer.h == dh && layer.scale == scale &&
                     layer.offX == offX && layer.offY == offY && layer.held.size() <= drawn.size();
        for (std::size_t i = 0; valid && i < layer.held.size(); ++i) valid = layer.held[i].same(drawn[i]);
        if (!valid) layer.held.clear();
        if (enteredLayer && !valid) entryMissed = true;
        if (same > 0) entryMissed = false;
        enteredLayer = false;
        std::size_t settled = layer.held.empty() ? same : std::min(same, lastSettled);
        lastSettled = same;
        // An image wholly off the output (a star waiting to fly in) draws
        // no pixel: a layer holding it would gain nothing, and would be
        // lost, and made again in full, the moment it comes in.
        for (std::size_t i = layer.held.size(); i < settled; ++i) {
            if (offOutput(drawn[i])) {
                settled = i;
                break;
            }
        }
        const bool due = settled > layer.held.size() && worthALayer(settled, dw, dh) && worthABake(settled, dw, dh);
        bool banding = false;
        if (due && !software && bakeWaited < kBakeWait) {
            bakeWaiting = settled;
            ++bakeWaited;
        } else if (due && !software && kBakeBands > 1 && layer.held.empty()) {
            bakeWaiting = settled;  // a frame with nothing to draw still makes it whole
            banding = bakeBand(drawn, settled, dw, dh);
        } else if (fading && !due && !software && kBakeBands > 1 && layer.held.empty() && ready.empty()) {
            // Its big bottom, as it will be drawn, made ahead in the fade's frames.
            bakeWaiting = 0;
            bakeWaited = 0;
            inFull.clear();
            stage.drawOpaque(fading->self, [this](const Node& n, const Placement& p) {
                inFull.push_back({&n, n.self, n.revision, p});
            });
            const std::size_t big = bigBottom(inFull, dw, dh);
            if (big > 0 && coverage(inFull, 0, big) >= static_cast<double>(dw) * dh) {
                banding = bakeBand(inFull, big, dw, dh);
            }
        } else {
            bakeWaiting = 0;
            bakeWaited = 0;
            if (due && !bake(settled, dw, dh, true)) layer.held.clear();
        }
        // A screen entered from another drawn one: its bottom object is
        // another than the last frame's (a fade changes the same objects
        // every frame instead). Not the page's first frame, which often
        // stands alone: the title drawn once, straight.
        const bool entered = same == 0 && !lastDrawn.empty() && !drawn.empty() && drawn[0].self != lastDrawn[0].self;
        // Its bottom drawn ahead is taken as it stands; in the browser,
        // without one, it is made now.
        if (entered && layer.held.empty() && !entryMissed) {
            const std::size_t big = bigBottom(drawn, dw, dh);
            if (big > 0 && worthALayer(big, dw, dh) && (takeComing(big) || (bakeOnEntry && bake(big, dw, dh, true))))
                entryTopUp = enteredLayer = true;
        }
        if (!banding) bands = 0;
        // The last band is copied in from the next frame on: here it would
        // wait for the band's drawing.
        if (layer.held.empty() || banding) return 0;
        // Texts inside the layer are still on show: keep their textures.
        for (std::size_t i = 0; i < layer.held.size(); ++i) {
            if (drawn[i].node->type != NodeType::Text) continue;
            if (auto it = texts.find(key(drawn[i].self)); it != texts.end()) it->second.lastFrame = frame;
        }
        return layer.held.size();
    }

    // An image drawn wholly outside the output, where draw() skips it.
    [[nodiscard]] bool offOutput(const Drawn& d) const {
        const Node& n = *d.node;
        if (n.type != NodeType::Image && n.type != NodeType::Button) return false;
        const double cx = offX + d.p.x * scale, cy = offY + d.p.y * scale;
        const double dw = std::abs(n.width * d.p.scaleX) * scale, dh = std::abs(n.height * d.p.scaleY) * scale;
        return cx + dw / 2 <= 0 || cy + dh / 2 <= 0 || cx - dw / 2 >= outW || cy - dh / 2 >= outH;
    }

    // Only bottoms that cover the output at least once are worth the copy.
    [[nodiscard]] bool worthALayer(std::size_t n, int dw, int dh) const {
        return coverage(drawn, 0, n) >= static_cast<double>(dw) * dh;
    }

    // The bottom objects up to the last of those, from the first on, that
    // each cover a quarter of the output: backdrops and panels, which stay
    // put on a screen, not what moves over them. None in a view that is
    // fading (an ancestor's opacity shows in the placement).
    [[nodiscard]] std::size_t bigBottom(const std::vector<Drawn>& list, int dw, int dh) const {
        std::size_t n = 0;
        while (n < list.size() && list[n].p.opacity == list[n].node->opacity &&
               coverage(list, n, n + 1) >= kBakeShare * dw * dh) {
            ++n;
        }
        return n;
    }

    // Output pixels the objects from..to-1 of a frame's list cover, overlaps counted.
    [[nodiscard]] double coverage(const std::vector<Drawn>& list, std::size_t from, std::size_t to) const {
        double area = 0;
        for (std::size_t i = from; i < to; ++i) {
            const Node& o = *list[i].node;
            area += std::abs(o.width * list[i].p.scaleX * o.height * list[i].p.scaleY) * scale * scale;
        }
        return area;
    }

    // The view on top of the scenes while it fades in over nothing else
    // drawn (a fade's second half), or null.
    [[nodiscard]] const Node* fadingIn(const Stage& stage) const {
        const Node* scenes = stage.find(stage.sceneLayer());
        if (!scenes || scenes->children.empty() || drawn.empty()) return nullptr;
        const Node* v = stage.find(scenes->children.back());
        if (!v || !v->visible || v->opacity <= 0 || v->opacity >= 1 || !stage.isInside(drawn[0].self, v->self)) {
            return nullptr;
        }
        return v;
    }

    // Whether a layer already made is drawn again to hold the bottom n: not
    // for a few small objects settling over it (a star landing in its slot),
    // which are drawn over the layer's copy as they were while they moved.
    // In the browser each bake switches render targets (SDL checks the
    // framebuffer each time, a call that waits for the GPU process), which
    // costs more than drawing them every frame; once a bigger share has
    // settled it is baked.
    [[nodiscard]] bool worthABake(std::size_t n, int dw, int dh) const {
        return layer.held.empty() || entryTopUp || coverage(drawn, layer.held.size(), n) >= kBakeShare * dw * dh;
    }

    // The layer's texture at the output's size, made unless it is there;
    // false, and no layer from then on, when it cannot be made.
    bool layerTexture(int dw, int dh) {
        if (layer.tex && layer.w == dw && layer.h == dh) return true;
        layer.tex = targetTexture(dw, dh);
        if (!layer.tex) {
            layerBroken = true;
            return false;
        }
        layer.w = dw;
        layer.h = dh;
        return true;
    }

    // A texture to draw a layer into, copied over the whole output as it
    // is: no blending, no filter. Null when it cannot be made.
    sdl::TexturePtr targetTexture(int dw, int dh) {
        sdl::TexturePtr t(SDL_CreateTexture(renderer, layerFormat, SDL_TEXTUREACCESS_TARGET, dw, dh));
        if (!t) return t;
        SDL_SetTextureBlendMode(t.get(), SDL_BLENDMODE_NONE);
        SDL_SetTextureScaleMode(t.get(), SDL_ScaleModeNearest);
        if (warm) warmer.copied(t.get());
        return t;
    }

    // Draws the coming bottom into a layer of its own, on a frame with
    // nothing to draw, once its pictures are all made: the screen it
    // belongs to then enters without drawing its bottom (takeComing). Once
    // for each coming bottom; true when it drew.
    bool bakeComing(const Stage& stage) {
        // On the desktop's software renderer a layer costs a copy of the
        // output each frame anyway: its bands do.
        if ((!bakeOnEntry && software) || !layerCache || layerBroken || !shortcuts) return false;
        // Drawn, and the stage not changed since: a still screen's frames
        // only ask this.
        if (!coming.looks.empty() && coming.version == stage.version()) return false;
        layout();
        comingList.clear();
        stage.drawComing([this](const Node& n, const Placement& p) {
            comingList.push_back({&n, n.self, n.revision, p});
        });
        const std::size_t n = bigBottom(comingList, outW, outH);
        if (n == 0 || coverage(comingList, 0, n) < static_cast<double>(outW) * outH) {
            // None coming (or not worth a layer): nothing held for it.
            coming = {};
            return false;
        }
        bool same = coming.tex && coming.looks.size() == n && coming.w == outW && coming.h == outH &&
                    coming.scale == scale && coming.offX == offX && coming.offY == offY;
        for (std::size_t i = 0; same && i < n; ++i) {
            same = coming.looks[i].alike(Look(*comingList[i].node, comingList[i].p));
        }
        if (same) {
            coming.version = stage.version();
            return false;
        }
        for (std::size_t i = 0; i < n; ++i) {
            const Node& o = *comingList[i].node;
            if (o.type == NodeType::Text) return false;
            if (o.type == NodeType::Rect) continue;
            // Its picture decoded and copied in first: here the draw would do it.
            const Placement& p = comingList[i].p;
            const int flip =
                software ? (p.scaleX < 0 ? SDL_FLIP_HORIZONTAL : 0) | (p.scaleY < 0 ? SDL_FLIP_VERTICAL : 0) : 0;
            const SdlImages::Size want{static_cast<int>(static_cast<float>(std::abs(o.width * p.scaleX) * scale)),
                                       static_cast<int>(static_cast<float>(std::abs(o.height * p.scaleY) * scale))};
            if (!images.ready(o.file, want, flip)) return false;
        }
        coming.looks.clear();
        if (!coming.tex || coming.w != outW || coming.h != outH) {
            coming.tex = targetTexture(outW, outH);
            if (!coming.tex) return false;
            coming.w = outW;
            coming.h = outH;
        }
        if (SDL_SetRenderTarget(renderer, coming.tex.get()) != 0) return false;
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
        for (std::size_t i = 0; i < n; ++i) draw(*comingList[i].node, comingList[i].p);
        finishInto(coming.tex.get());  // left queued, the entry frame would wait for it
        coming.scale = scale;
        coming.offX = offX;
        coming.offY = offY;
        for (std::size_t i = 0; i < n; ++i) coming.looks.emplace_back(*comingList[i].node, comingList[i].p);
        coming.version = stage.version();
        return true;
    }

    // A screen's first frame takes the coming bottom drawn ahead as its
    // layer when the first objects of its big bottom are alike, at the
    // same layout; the layer it had goes to be drawn over next time.
    bool takeComing(std::size_t big) {
        const std::size_t n = coming.looks.size();
        if (n == 0 || n > big || !coming.tex || coming.w != outW || coming.h != outH || coming.scale != scale ||
            coming.offX != offX || coming.offY != offY) {
            return false;
        }
        for (std::size_t i = 0; i < n; ++i) {
            if (!coming.looks[i].alike(Look(*drawn[i].node, drawn[i].p))) return false;
        }
        std::swap(layer.tex, coming.tex);
        std::swap(layer.w, coming.w);
        std::swap(layer.h, coming.h);
        coming.looks.clear();
        ready.clear();
        bands = 0;
        entryTopUp = false;
        layer.scale = scale;
        layer.offX = offX;
        layer.offY = offY;
        layer.held.assign(drawn.begin(), drawn.begin() + static_cast<std::ptrdiff_t>(n));
        tookComing = true;
        return true;
    }

    // Puts the bottom n objects in the layer. One that already holds the
    // first of them only has the rest drawn over it.
    bool bake(std::size_t n, int dw, int dh, bool shown = false) {
        ready.clear();
        const std::size_t from = layer.held.size();
        entryTopUp = false;
        if (from == 0 && !layerTexture(dw, dh)) return false;
        // A frame about to be shown is drawn on the software renderer's
        // window, where translucent panels blend fastest, and the layer
        // takes its pixels from there; the window then already holds it.
        SDL_Surface* window =
            shown && sameBlend && software ? softwareWindowSurface(renderer, layerFormat, outW, outH) : nullptr;
        if (!window && SDL_SetRenderTarget(renderer, layer.tex.get()) != 0) {
            layerBroken = true;
            return false;
        }
        if (from == 0) {
            clear();
        } else if (window) {
            SDL_RenderCopy(renderer, layer.tex.get(), nullptr, nullptr);
        }
        for (std::size_t i = from; i < n; ++i) draw(*drawn[i].node, drawn[i].p);
        if (window) {
            SDL_RenderFlush(renderer);
            if (SDL_UpdateTexture(layer.tex.get(), nullptr, window->pixels, window->pitch) != 0) {
                layerBroken = true;
                return false;
            }
            layer.onWindow = true;
        } else {
            SDL_SetRenderTarget(renderer, nullptr);
        }
        layer.scale = scale;
        layer.offX = offX;
        layer.offY = offY;
        layer.held.reserve(std::max<std::size_t>(256, drawn.capacity()));
        layer.held.assign(drawn.begin(), drawn.begin() + static_cast<std::ptrdiff_t>(n));
        return true;
    }

    // Draws the next band of the layer for the bottom n objects of list
    // (the first band clears it), from the top; once all are drawn they
    // are ready. Clipping changes no pixel inside the band. False when it
    // cannot.
    bool bakeBand(const std::vector<Drawn>& list, std::size_t n, int dw, int dh) {
        bool same = bands > 0 && banded.size() <= n;
        for (std::size_t i = 0; same && i < banded.size(); ++i) same = banded[i].same(list[i]);
        if (!same) {
            bands = 0;
            banded.assign(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(n));
        }
        if (!layerTexture(dw, dh)) return false;
        if (SDL_SetRenderTarget(renderer, layer.tex.get()) != 0) {
            layerBroken = true;
            return false;
        }
        if (bands == 0) clear();
        const int y0 = dh * bands / kBakeBands, y1 = dh * (bands + 1) / kBakeBands;
        const SDL_Rect band{0, y0, dw, y1 - y0};
        SDL_RenderSetClipRect(renderer, &band);
        for (std::size_t i = 0; i < banded.size(); ++i) draw(*list[i].node, list[i].p);
        SDL_RenderSetClipRect(renderer, nullptr);
        SDL_SetRenderTarget(renderer, nullptr);
        if (++bands < kBakeBands) return true;
        bands = 0;
        bakeWaiting = 0;
        layer.scale = scale;
        layer.offX = offX;
        layer.offY = offY;
        ready = banded;
        return true;
    }

    // Has the renderer carry out what it was asked to draw into tex, here,
    // by reading a pixel of it back; the output is the target after.
    void finishInto(SDL_Texture* tex) {
        Uint32 px = 0;
        const SDL_Rect one{0, 0, 1, 1};
        if (SDL_SetRenderTarget(renderer, tex) == 0)
            SDL_RenderReadPixels(renderer, &one, SDL_PIXELFORMAT_ARGB8888, &px, 4);
        SDL_SetRenderTarget(renderer, nullptr);
    }

    // The layer that waited for a frame with nothing to draw, made now from
    // the stage as the last frame drew it.
    bool bakeWhenIdle(const Stage& stage) {
        const std::size_t n = bakeWaiting;
        bakeWaiting = 0;
        bakeWaited = 0;
        if (n == 0 || !layerCache || layerBroken || layer.stage != &stage) return false;
        drawn.clear();
        stage.draw([this](const Node& o, const Placement& p) { drawn.push_back({&o, o.self, o.revision, p}); });
        bool same = drawn.size() == lastDrawn.size() && n <= drawn.size();
        for (std::size_t i = 0; same && i < drawn.size(); ++i) same = drawn[i].same(lastDrawn[i]);
        if (same) {
            SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
            if (!bake(n, outW, outH)) {
                layer.held.clear();
            } else {
                finishInto(layer.tex.get());  // left queued, the next drawn frame would wait for it
            }
        }
        std::swap(drawn, lastDrawn);  // the same objects, this frame's pointers
        return same;
    }

    void dropLayer() {
        outputKnown = false;
        bakeWaiting = 0;
        bakeWaited = 0;
        bands = 0;
        ready.clear();
        adopted = false;
        enteredLayer = false;
        entryMissed = false;
        entryTopUp = false;
        tookComing = false;
        coming.looks.clear();
        layer.held.clear();
        lastDrawn.clear();
        lastSettled = 0;
    }

    // Frees the rendered texts no frame has drawn for a while.
    template <class Map>
    void dropUnused(Map& m) {
        std::erase_if(m, [this](const auto& entry) { return frame - entry.second.lastFrame > kStaleFrames; });
    }
};

SdlRenderer::SdlRenderer(SDL_Renderer* r, SdlText& text, const Setup& setup)
    : impl_(std::make_unique<Impl>(r, text, setup)) {}

SdlRenderer::~SdlRenderer() = default;

void SdlRenderer::setContentSize(double w, double h) {
    impl_->cw = w;
    impl_->ch = h;
    impl_->layout();
}

void SdlRenderer::setInsets(const Insets& px, int forWidth, int forHeight) {
    impl_->insets = px;
    impl_->insetsForW = forWidth;
    impl_->insetsForH = forHeight;
    impl_->layout();
}

PixelRect SdlRenderer::pictureRect() const {
    impl_->layout();
    const SDL_Rect& c = impl_->picture;
    return {c.x, c.y, c.w, c.h};
}

void SdlRenderer::render(const Stage& stage) {
    auto& m = *impl_;
    ++m.frame;
    m.layout();
    if (m.shortcuts) {
        m.images.setOutput(m.outW, m.outH);
        m.images.beginFrame(m.frame);
        m.refer(stage, stage.root(), 1, 1, true);
        m.images.prefetch();
        // After what this frame and the stage's coming objects need, and
        // only once a screen has settled into its layer: a screen's first
        // frames have their own pictures to draw.
        m.referringAhead = true;
        m.refer(stage, stage.aheadLayer(), 1, 1, false);
        m.refer(stage, stage.comingBottom(), 1, 1, false);
        m.referringAhead = false;
        m.images.sweep();
    }
    m.drawStage(stage);
    if (m.shortcuts) {
        // The next screen's decoding starts only after a frame this screen
        // drew from its own layer, never during a screen's first frames (the
        // last frame's layer, or one made ahead for it, says nothing of a
        // screen just entered): the
        // workers decode on the cores the software renderer or OpenGL's
        // rasterizer (llvmpipe here) draw the entry frames on.
        if (m.settledLayer) m.images.prefetch(true);
        // What only the next screen needs waits for a frame drawn mostly
        // from the layer, or one with nothing to draw (OpenGL, llvmpipe,
        // also finishes the frame's drawing before it takes a texture's
        // pixels).
        m.images.upload(m.settledLayer, true);
        m.images.release();
    }
    if (m.frame % kSweepEvery == 0) {
        m.dropUnused(m.texts);
        m.dropUnused(m.plainTexts);
        m.panels.dropUnused(m.frame, kStaleFrames);
    }
}

void SdlRenderer::idle(const Stage* stage) {
    auto& m = *impl_;
    if (!m.shortcuts) return;
    // Copying a texture in would wait for the layer's drawing: not both.
    if (stage && m.bakeWhenIdle(*stage)) return;
    // A mix to draw (which may compile), or the coming bottom, only on a
    // frame with no texture to fill.
    if (!m.images.upload() && !(m.warm && m.warmer.step(m.renderer, m.layerFormat)) && stage) m.bakeComing(*stage);
    m.images.prefetch(true);  // by what the last frame referred to
    m.images.release();
}

bool SdlRenderer::prepareImage(const std::string& file) {
    auto& m = *impl_;
    m.layout();
    m.images.setOutput(m.outW, m.outH);
    return m.images.make(file);
}

void SdlRenderer::present() { SDL_RenderPresent(impl_->renderer); }

bool SdlRenderer::showChanged(Stage& stage, bool anyway, bool idleOtherwise) {
    if (!anyway && !stage.changed()) {
        if (idleOtherwise) idle(&stage);
        return false;
    }
    render(stage);
    present();
    stage.clearChanged();
    return true;
}

void SdlRenderer::setLayerCache(bool on) { impl_->layerCache = on; }
void SdlRenderer::setBakeOnEntry(bool on) { impl_->bakeOnEntry = on; }
void SdlRenderer::setKeptOutput(bool on) {
    impl_->keptOutput = on;
    impl_->outputKnown = false;
}
void SdlRenderer::forgetOutput() { impl_->outputKnown = false; }
void SdlRenderer::setShortcuts(bool on) { impl_->shortcuts = on; }
std::size_t SdlRenderer::layeredObjects() const { return impl_->fromLayer; }
bool SdlRenderer::tookComingBottom() const { return impl_->tookComing; }
bool SdlRenderer::drewInPart() const { return impl_->inPart; }
std::size_t SdlRenderer::imageBytes() const { return impl_->images.bytes(); }
void SdlRenderer::dropLayer() { impl_->dropLayer(); }

int SdlRenderer::outputWidth() const {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(impl_->renderer, &w, &h);
    return w;
}

int SdlRenderer::outputHeight() const {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(impl_->renderer, &w, &h);
    return h;
}

bool SdlRenderer::png(const Stage& stage, std::string& out, std::string& error) {
    render(stage);
    const int w = outputWidth(), h = outputHeight();
    sdl::SurfacePtr s(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888));
    if (!s || SDL_RenderReadPixels(impl_->renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, s->pixels, s->pitch) != 0) {
        error = SDL_GetError();
        return false;
    }
    out.clear();
    return encodePng(s.get(), out, error);
}

std::vector<std::uint32_t> SdlRenderer::readPixels() const {
    const int w = outputWidth(), h = outputHeight();
    std::vector<std::uint32_t> out(static_cast<std::size_t>(w) * h);
    if (SDL_RenderReadPixels(impl_->renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, out.data(), w * 4) != 0) out.clear();
    return out;
}

SdlRenderer::ContentPoint SdlRenderer::toContent(double px, double py) const {
    const SDL_Rect& c = impl_->picture;
    const double x = (px - impl_->offX) / impl_->scale, y = (py - impl_->offY) / impl_->scale;
    // Under the insets nothing is shown, so nothing is touched.
    const bool shown = px >= c.x && py >= c.y && px <= c.x + c.w && py <= c.y + c.h;
    return {x, y, shown && x >= 0 && y >= 0 && x <= impl_->cw && y <= impl_->ch};
}

SDL_Renderer* SdlRenderer::native() const { return impl_->renderer; }

}  // namespace engine
