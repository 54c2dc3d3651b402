#include "bench/Tour.hpp"

#include <SDL_image.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <chrono>
#include <cmath>
#include <stdexcept>
#include <thread>

#include "engine/automation/Script.hpp"
#include "engine/sdl/SdlFan.hpp"
#include "engine/sdl/SdlRenderer.hpp"
#include "game/data/QuestionBank.hpp"

namespace bench {

namespace {

using engine::Node;
using engine::NodeType;
using engine::Placement;
using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

// Clamping comes first because casting an out-of-range double to Uint8 is undefined. The cast
// drops the fraction, so 0.5 (127.5) becomes 127.
Uint8 byte(double v) { return static_cast<Uint8>(std::clamp(v, 0.0, 1.0) * 255); }

// A step of the tour: script lines, and the screen their frames show
// (frames during a change of scene show "fade" instead).
struct Step {
    std::string screen;
    std::string script;
    int question = 0;  // the question the screen is of; 0: none
};

std::string at(double x, double y) { return std::to_string(x) + " " + std::to_string(y); }

// Where the tour and the play touch, on content w x h.
std::string answerAt(double w, double h, int q, bool right) {
    const int k = kavessa::questionRecord(q).correctAnswer;
    return at(w / 2, h - 750 + 150 * ((right ? k : k % 4 + 1) - 1) + 50);
}
std::string startAt(double w, double h) { return at(w / 2, h - 200); }
std::string nextAt(double w, double h) { return at(w / 2, h - 235); }

// The title, stood on for standMs, then Start.
std::string titleScript(int standMs, double w, double h) {
    return (standMs > 0 ? "wait " + std::to_string(standMs) + "\n" : std::string()) + "tap " + startAt(w, h);
}

}  // namespace

std::map<std::string, std::string> tourFiles() { return {{"skips.json", "{\"skips\": 0}"}}; }

RawFrames::~RawFrames() { unload(); }

// The textures belong to the renderer load() used, so this has to run while that renderer still
// exists. Sources and captured frames stay, which lets load() build the textures again.
void RawFrames::unload() {
    for (SDL_Texture* t : textures_) {
        if (t) SDL_DestroyTexture(t);
    }
    textures_.clear();
}

int RawFrames::source(const std::string& key, const std::function<engine::sdl::SurfacePtr()>& makeText, bool isText) {
    // The size before the push is the index the new source will get. A known key returns its old
    // index without calling makeText, so a text unchanged over many frames is rendered once.
    auto [it, made] = byKey_.try_emplace(key, static_cast<int>(sources_.size()));
    if (made) {
        Source s;
        if (isText) {
            s.text = makeText();
        } else {
            // Only pictures get a file name; load() tells the two kinds of source apart by it.
            s.file = key;
        }
        sources_.push_back(std::move(s));
    }
    return it->second;
}

int RawFrames::capture(Rig& rig) {
    SDL_Renderer* r = rig.platform.renderer().native();
    int dw = 0, dh = 0;
    SDL_GetRendererOutputSize(r, &dw, &dh);
    const double cw = rig.contentWidth(), ch = rig.contentHeight();
    const double scale = std::min(dw / cw, dh / ch), offX = (dw - cw * scale) / 2, offY = (dh - ch * scale) / 2;
    std::vector<RawItem> items;
    rig.eng.stage.draw([&](const Node& n, const Placement& p) {
        RawItem it;
        const float cx = static_cast<float>(offX + p.x * scale), cy = static_cast<float>(offY + p.y * scale);
        if (n.type == NodeType::Rect) {
            // The rounded rectangle as a fan of triangles around its centre.
            const float hw = static_cast<float>(std::abs(n.width * p.scaleX) * scale / 2);
            const float hh = static_cast<float>(std::abs(n.height * p.scaleY) * scale / 2);
            const float rad = std::min({static_cast<float>(n.radius * std::abs(p.scaleX) * scale), hw, hh});
            const SDL_Color c{byte(n.fill.r), byte(n.fill.g), byte(n.fill.b), byte(p.opacity)};
            engine::roundedRectFan(cx, cy, hw, hh, rad, c, it.verts, it.indices);
            items.push_back(std::move(it));
            return;
        }
        if (n.type == NodeType::Text) {
            const int px = std::max(1, static_cast<int>(std::lround(n.size * scale)));
            const std::string key = "text " + std::to_string(n.self.index) + "/" + std::to_string(n.self.generation) +
                                    "/" + std::to_string(n.revision) + "/" + std::to_string(px);
            it.texture = source(
                key,
                [&] {
                    std::optional<double> wrapPx;
                    if (n.wrap) wrapPx = *n.wrap * scale;
                    return rig.platform.text().render(n, px, wrapPx);
                },
                true);
            const Source& s = sources_[static_cast<std::size_t>(it.texture)];
            if (!s.text) return;
            const float tw = static_cast<float>(s.text->w * std::abs(p.scaleX));
            const float th = static_cast<float>(s.text->h * std::abs(p.scaleY));
            it.dst = {cx - tw / 2, cy - th / 2, tw, th};
            it.mod = {byte(n.color.r), byte(n.color.g), byte(n.color.b), byte(p.opacity)};
        } else {
            it.texture = source(n.file, {}, false);
            const double w = std::abs(n.width * p.scaleX) * scale, h = std::abs(n.height * p.scaleY) * scale;
            it.dst = {static_cast<float>(cx - w / 2), static_cast<float>(cy - h / 2), static_cast<float>(w),
                      static_cast<float>(h)};
            // The filter is chosen when the image's size is known (load).
            it.magNearest = n.magFilter == engine::Filter::Nearest;
            it.minNearest = n.minFilter == engine::Filter::Nearest;
            const engine::Color tint = n.tint.value_or(engine::Color{1, 1, 1});
            it.mod = {byte(tint.r), byte(tint.g), byte(tint.b), byte(p.opacity)};
        }
        int flip = SDL_FLIP_NONE;
        if (p.scaleX < 0) flip |= SDL_FLIP_HORIZONTAL;
        if (p.scaleY < 0) flip |= SDL_FLIP_VERTICAL;
        it.flip = static_cast<SDL_RendererFlip>(flip);
        items.push_back(std::move(it));
    });
    frames_.push_back(std::move(items));
    return static_cast<int>(frames_.size()) - 1;
}

bool RawFrames::load(Rig& rig, std::string& error) {
    // Dropping the old textures first keeps indices aligned with sources_ when load() is called
    // again. After a false return textures_ is shorter than sources_, so draw() must not follow.
    unload();
    renderer_ = rig.platform.renderer().native();
    const std::string dir = assetDir();
    for (const Source& s : sources_) {
        SDL_Texture* t = nullptr;
        if (!s.file.empty()) {
            t = IMG_LoadTexture(renderer_, (dir + "/" + s.file).c_str());
            if (!t) {
                error = s.file + ": " + IMG_GetError();
                return false;
            }
        } else if (s.text) {
            t = SDL_CreateTextureFromSurface(renderer_, s.text.get());
            if (t) SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
        }
        if (t) SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
        // A null texture is stored too, since skipping it would shift the index of each later
        // source. draw() passes over such items.
        textures_.push_back(t);
    }
    // Nearest when an image is drawn larger than its pixels, linear when
    // smaller, each by the object's own filters, as the engine chooses.
    for (auto& items : frames_) {
        for (RawItem& it : items) {
            if (it.texture < 0 || sources_[static_cast<std::size_t>(it.texture)].file.empty()) continue;
            int tw = 0, th = 0;
            SDL_QueryTexture(textures_[static_cast<std::size_t>(it.texture)], nullptr, nullptr, &tw, &th);
            // Areas are compared, not sides: a 200 x 200 image drawn at 300 x 100 covers 30000
            // against 40000 pixels and takes its minifying filter. Equal areas do as well.
            const bool magnified = static_cast<double>(it.dst.w) * it.dst.h > static_cast<double>(tw) * th;
            it.mode = (magnified ? it.magNearest : it.minNearest) ? SDL_ScaleModeNearest : SDL_ScaleModeLinear;
        }
    }
    return true;
}

void RawFrames::draw(int i) const {
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    for (const RawItem& it : frames_[static_cast<std::size_t>(i)]) {
        if (it.texture < 0) {
            SDL_RenderGeometry(renderer_, nullptr, it.verts.data(), static_cast<int>(it.verts.size()),
                               it.indices.data(), static_cast<int>(it.indices.size()));
            continue;
        }
        SDL_Texture* t = textures_[static_cast<std::size_t>(it.texture)];
        if (!t) continue;
        // Scale mode, colour and alpha are state of the texture, which several items may share, so
        // they are set again before each copy.
        SDL_SetTextureScaleMode(t, it.mode);
        SDL_SetTextureColorMod(t, it.mod.r, it.mod.g, it.mod.b);
        SDL_SetTextureAlphaMod(t, it.mod.a);
        if (it.flip == SDL_FLIP_NONE) {
            SDL_RenderCopyF(renderer_, t, nullptr, &it.dst);
        } else {
            SDL_RenderCopyExF(renderer_, t, nullptr, &it.dst, 0, nullptr, it.flip);
        }
    }
    SDL_RenderPresent(renderer_);
}

namespace {

// Runs steps frame by frame as the desktop loop does: touches, the
// engine's frame, then a draw and a present when anything changed, else a
// frame with nothing to draw; every frame timed and labelled.
class Runner {
public:
    Runner(Rig& rig, bool paced, std::vector<TourFrame>& out) : rig_(rig), paced_(paced), out_(out) { restart(); }

    // The pace starts again from now (after frames that were not drawn).
    void restart() {
        last_.clear();  // the next screen is entered anew
        offset_ = out_.empty() ? 0 : out_.back().tourMs + 1000.0 / 30;
        began_ = rig_.eng.now();
        start_ = Clock::now();
    }

    // capture: the draw lists of the step's drawn frames go there.
    void run(const Step& s, RawFrames* capture) {
        screen_ = s.screen;
        question_ = s.question;
        capture_ = capture;
        auto parsed = engine::parseScript(s.script);
        if (auto* err = std::get_if<engine::ScriptError>(&parsed)) throw std::runtime_error(err->message);
        for (const engine::Command& c : std::get<std::vector<engine::Command>>(parsed)) {
            if (c.kind == engine::Command::Wait) {
                const engine::Ticks end = rig_.eng.now() + engine::msToTicks(c.ms);
                for (engine::Ticks f = engine::nextFrameAfter(rig_.eng.now()); f <= end; f = engine::nextFrameAfter(f))
                    frame(f);
                rig_.eng.setNow(end);
            } else if (c.kind == engine::Command::Touch) {
                touch(c.phase, c.x, c.y);
            } else if (c.kind == engine::Command::Tap) {
                touch(engine::Phase::Began, c.x, c.y);
                frame(engine::nextFrameAfter(rig_.eng.now()));
                touch(engine::Phase::Ended, c.x, c.y);
            }
        }
    }

private:
    void frame(engine::Ticks t) {
        const double since = engine::ticksToMs(t - began_);
        const auto due =
            start_ + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double, std::milli>(since));
        if (paced_) std::this_thread::sleep_until(due);
        engine::SdlRenderer& r = rig_.platform.renderer();
        const std::size_t bytes = r.imageBytes();
        const auto t0 = Clock::now();
        rig_.eng.frame(t);
        const bool drawn = rig_.eng.stage.changed();
        if (drawn) {
            rig_.draw();
        } else {
            r.idle(&rig_.eng.stage);  // as the desktop loop does
        }
        TourFrame f;
        f.ms = msSince(t0) + pending_;
        f.startS = std::chrono::duration<double>(t0.time_since_epoch()).count();
        pending_ = 0;
        f.drawn = drawn;
        if (paced_) f.lateMs = std::max(0.0, std::chrono::duration<double, std::milli>(t0 - due).count());
        f.question = question_;
        f.fromLayer = drawn ? r.layeredObjects() : 0;
        f.imageBytes = static_cast<double>(r.imageBytes()) - static_cast<double>(bytes);
        f.screen = rig_.eng.scenes.transition() ? "fade" : screen_;
        if (f.screen != last_) entered_ = t;
        last_ = f.screen;
        f.atMs = engine::ticksToMs(t - entered_);
        f.tourMs = offset_ + since;
        if (drawn && capture_) f.raw = capture_->capture(rig_);
        out_.push_back(std::move(f));
    }

    void touch(engine::Phase phase, double x, double y) {
        const auto t0 = Clock::now();
        rig_.eng.touch(0, phase, x, y);
        pending_ += msSince(t0);
    }

    Rig& rig_;
    bool paced_;
    std::vector<TourFrame>& out_;
    RawFrames* capture_ = nullptr;
    double pending_ = 0;  // touch handling since the last frame, in ms
    std::string screen_, last_;
    int question_ = 0;
    engine::Ticks entered_ = 0;
    // The pace: game time since began_ is real time since start_, and tour
    // time since offset_.
    engine::Ticks began_ = 0;
    Clock::time_point start_;
    double offset_ = 0;
};

}  // namespace

std::vector<TourFrame> runTour(Rig& rig, RawFrames* raw, const TourOptions& opt) {
    const double w = rig.contentWidth(), h = rig.contentHeight();
    auto answer = [&](int q, bool right) { return answerAt(w, h, q, right); };
    const std::string startButton = startAt(w, h), next = nextAt(w, h);
    const std::string skip = at(w / 2 - 250, h - 120), remove = at(w / 2, h - 120);
    const std::string play = at(w / 2, h / 2 + 35), cancel = at(w / 2, h / 2 + 305), yes = at(w / 2, h / 2 + 85);

    const int last = kavessa::kQuestionCount;
    const std::vector<Step> steps = {
        {"title", titleScript(opt.titleStandMs, w, h)},
        {"question", "wait 300\ntouch began " + answer(1, false) + "\nwait 100\ntouch ended " + answer(1, false), 1},
        {"wrong answer", "wait 300\ntouch began " + remove, 1},
        {"question", "wait 300\ntap " + answer(1, true), 1},
        {"success", "wait 2100\ntap " + next, 1},
        {"question", "wait 900\ntouch began " + skip, 2},
        {"dialog", "wait 300\ntap " + cancel, 2},
        {"question", "wait 300\ntouch began " + skip, 2},
        {"dialog", "wait 300\ntap " + play, 2},
        {"title", "wait 300\ntap " + startButton},
        {"question", "wait 600", 1},
    };
    // Questions 1 to 49, not drawn, to question 49's settled success
    // screen; drawn again from there.
    std::string quick;
    for (int q = 1; q < last; ++q) {
        quick += "tap " + answer(q, true) + "\nwait 2100\n";
        if (q + 1 < last) quick += "tap " + next + "\nwait 600\n";
    }
    const std::vector<Step> ending = {
        {"success", "wait " + std::to_string(opt.resumeStandMs) + "\ntap " + next, last - 1},
        {"question", "wait 900\ntap " + answer(last, true), last},
        {"success", "wait 2100\ntap " + next, last},
        {"end dialog", "wait 300\ntap " + yes, last},
        {"question", "wait 900", 1},
    };

    std::vector<TourFrame> out;
    Runner runner(rig, opt.paced, out);
    for (const Step& s : steps) runner.run(s, raw);
    if (opt.endDialog) {
        rig.script(quick);
        runner.restart();
        for (const Step& s : ending) runner.run(s, raw);
    }
    return out;
}

std::vector<TourFrame> runPlay(Rig& rig, RawFrames* raw, const PlayOptions& opt) {
    const double w = rig.contentWidth(), h = rig.contentHeight();
    const std::string next = nextAt(w, h);
    std::vector<TourFrame> out;
    Runner runner(rig, true, out);
    runner.run({"title", titleScript(opt.titleStandMs, w, h)}, nullptr);
    runner.run({"question", "wait 300", 1}, nullptr);
    const int questions = std::clamp(opt.questions, 1, kavessa::kQuestionCount);
    for (int q = 1; q <= questions; ++q) {
        runner.run({"question", "tap " + answerAt(w, h, q, true), q}, nullptr);
        // The first success screen's frames and the fade after it are the
        // ones raw draws.
        runner.run({"success", "wait 2100\ntap " + next, q}, q == 1 ? raw : nullptr);
        const bool more = q < kavessa::kQuestionCount;
        runner.run({more ? "question" : "end dialog", "wait 600", more ? q + 1 : q}, q == 1 ? raw : nullptr);
    }
    return out;
}

namespace {

// The raw side runs with the C library's allocator as a plain program has
// it: the game gives its large pixel buffers straight back to the system
// (fresh pages each time), where a plain program's heap, after the first
// large buffer it frees, keeps them for the next (SDL's software renderer
// makes and frees a screen-sized surface for each scaled draw). Once set,
// glibc's moving threshold cannot be had back: its upper bound stands in.
// The game's setting is put back after.
struct PlainAllocator {
    explicit PlainAllocator(bool active) : on(active) {
#if defined(__GLIBC__)
        if (!on) return;
        mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);  // glibc's own upper bound for its moving threshold
        mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);  // twice that, as glibc moves it
#endif
    }
    ~PlainAllocator() {
        // Without the condition, a run that never had the game's setting would acquire it here.
        if (on) useGameAllocator();
    }
    PlainAllocator(const PlainAllocator&) = delete;
    PlainAllocator& operator=(const PlainAllocator&) = delete;
    bool on;
};

}  // namespace

// Needs `raw` loaded, with the captures made during this same tour. The result keeps the tour's
// length, order and labels and replaces just the times, so entry i of both lists is the same
// picture.
std::vector<TourFrame> timeRaw(const std::vector<TourFrame>& tour, const RawFrames& raw, bool gameAllocator,
                               bool paced) {
    const PlainAllocator plain(gameAllocator);
    std::vector<TourFrame> out = tour;
    const auto start = Clock::now();
    for (TourFrame& f : out) {
        if (f.raw < 0) {
            // Frames the game did not draw have no captured list, so they cost the raw side
            // nothing.
            f.ms = 0;
            continue;
        }
        // Each picture is due at its tour time, as it was in a paced tour: tourMs 500 is drawn 500
        // ms after `start`. When that moment has passed, the call returns at once.
        if (paced) std::this_thread::sleep_until(start + std::chrono::duration<double, std::milli>(f.tourMs));
        const auto t0 = Clock::now();
        raw.draw(f.raw);
        f.ms = msSince(t0);
    }
    return out;
}

std::vector<double> timeRawFrame(const RawFrames& raw, int i, int count, bool gameAllocator) {
    const PlainAllocator plain(gameAllocator);
    std::vector<double> ms;
    const auto start = Clock::now();
    for (int n = 0; n < count; ++n) {
        std::this_thread::sleep_until(start + std::chrono::duration<double, std::milli>(n * 1000.0 / 30));
        const auto t0 = Clock::now();
        raw.draw(i);
        ms.push_back(msSince(t0));
    }
    return ms;
}

}  // namespace bench
