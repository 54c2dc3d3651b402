/*
 * Turns a string, a font name and a pixel size into measurements for layout and into white pixels
 * for drawing. Both paths break lines with breakLines over the same width function, so measured
 * and drawn text wrap by one rule. The thread that built the object uses the cached fonts in
 * fonts_. Other threads go through renderAnywhere, which keeps fonts per thread and shares only
 * the open and close lock and the constant file table.
 */
#include "engine/sdl/SdlText.hpp"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <vector>

#include "engine/display/LineBreak.hpp"
#include "engine/sdl/SdlAssets.hpp"
#include "engine/services/EventLog.hpp"

namespace engine {

namespace {

// FreeType takes fonts on and off one at a time; once open, a font is
// rendered with by one thread while others render with theirs.
std::mutex& openClose() {
    static std::mutex m;
    return m;
}

struct CloseLocked {
    void operator()(TTF_Font* f) const {
        std::lock_guard<std::mutex> g(openClose());
        TTF_CloseFont(f);
    }
};
using ThreadFont = std::unique_ptr<TTF_Font, CloseLocked>;

// The lock covers opening the asset as well as the font. The 1 hands rw to SDL_ttf, which closes
// it even when the font fails to open.
TTF_Font* openLocked(const std::string& path, int px) {
    std::lock_guard<std::mutex> g(openClose());
    SDL_RWops* rw = sdl::openAsset(path);
    return rw ? TTF_OpenFontRW(rw, 1, px) : nullptr;
}

// The lines of a text rendered white into one surface, as render() lays
// them out.
sdl::SurfacePtr layOut(TTF_Font* f, const std::string& text, Align align, std::optional<double> wrapPx);

}  // namespace

SdlText::SdlText(std::string assetDir, std::map<std::string, std::string> fontFiles, EventLog* console)
    : assetDir_(std::move(assetDir)), fontFiles_(std::move(fontFiles)), log_(console), ttfStarted_(TTF_Init() == 0) {}

SdlText::~SdlText() {
    fonts_.clear();  // before TTF_Quit
    if (ttfStarted_) TTF_Quit();
}

void SdlText::say(const std::string& line) {
    if (log_) {
        log_->console(line);
    } else {
        SDL_Log("%s", line.c_str());
    }
}

// The pointer is borrowed: fonts_ keeps the font until the destructor. Fonts are cached by name
// and size but failures by name alone, so a name that failed at 20 pixels is not tried at 40,
// while sizes already open keep working. Neither container is locked, so this is for the home
// thread.
TTF_Font* SdlText::font(const std::string& name, int px) {
    auto k = std::make_pair(name, px);
    if (auto it = fonts_.find(k); it != fonts_.end()) return it->second.get();
    sdl::FontPtr f;
    auto file = fontFiles_.find(name);
    if (file == fontFiles_.end()) {
        if (failed_.insert(name).second) say("font: no file for \"" + name + "\"");
    } else if (!failed_.contains(name)) {
        f.reset(openLocked(assetDir_ + "/" + file->second, px));
        if (!f) {
            failed_.insert(name);
            say("font: cannot open " + file->second + ": " + TTF_GetError());
        }
    }
    // A failure is remembered too, not retried every frame.
    return (fonts_[k] = std::move(f)).get();
}

namespace {
double widthOf(TTF_Font* f, const std::string& s) {
    int tw = 0, th = 0;
    TTF_SizeUTF8(f, s.c_str(), &tw, &th);
    return tw;
}
}  // namespace

Size SdlText::measure(const std::string& fontName, double size, const std::string& text, std::optional<double> wrap) {
    // Measured at a fixed density so the layout in content units does not
    // depend on when it was measured.
    const double s = measureScale_;
    const int px = std::max(1, static_cast<int>(std::lround(size * s)));
    TTF_Font* f = font(fontName, px);
    // The estimate counts bytes, not letters, and ignores the wrap: five ASCII letters at size 20
    // give 50 by 20, with no lines.
    if (!f) return {static_cast<double>(text.size()) * size * 0.5, size};
    std::optional<double> wrapPx;
    // Wrap goes into pixels and the results come back to units: at scale 2, a wrap of 100 breaks
    // at 200 pixels, and a widest line of 150 pixels returns 75.
    if (wrap) wrapPx = *wrap * s;
    auto lines = breakLines(text, wrapPx, [f](const std::string& l) { return widthOf(f, l); });
    double widest = 0;
    for (const auto& l : lines) widest = std::max(widest, widthOf(f, l));
    const double height = static_cast<double>(lines.size()) * TTF_FontLineSkip(f) / s;
    return {widest / s, height, std::move(lines)};
}

// The strings are copied, so a worker never reads the Node while the stage changes it.
SdlText::Job SdlText::job(const Node& n, int px, std::optional<double> wrapPx) {
    return {n.text, n.font, n.align, px, wrapPx};
}

sdl::SurfacePtr SdlText::render(const Node& n, int px, std::optional<double> wrapPx) {
    TTF_Font* f = font(n.font, px);
    if (!f || n.text.empty()) return nullptr;
    return layOut(f, n.text, n.align, wrapPx);
}

sdl::SurfacePtr SdlText::renderAnywhere(const Job& s) {
    if (std::this_thread::get_id() == home_) {
        TTF_Font* f = font(s.font, s.px);
        if (!f || s.text.empty()) return nullptr;
        return layOut(f, s.text, s.align, s.wrapPx);
    }
    auto file = fontFiles_.find(s.font);
    if (file == fontFiles_.end() || s.text.empty()) return nullptr;
    // This thread's own fonts, closed when the thread ends.
    thread_local std::map<std::pair<std::string, int>, ThreadFont> mine;
    const std::string path = assetDir_ + "/" + file->second;
    // The map outlives this call and serves every SdlText on the thread, so the key holds the full
    // path rather than the font's name. A failed open leaves null here and is tried again next
    // time.
    auto& f = mine[{path, s.px}];
    if (!f) f.reset(openLocked(path, s.px));
    if (!f) return nullptr;
    return layOut(f.get(), s.text, s.align, s.wrapPx);
}

namespace {

sdl::SurfacePtr layOut(TTF_Font* f, const std::string& text, Align align, std::optional<double> wrapPx) {
    const auto lines = breakLines(text, wrapPx, [f](const std::string& l) { return widthOf(f, l); });
    const SDL_Color white{255, 255, 255, 255};
    const int skip = TTF_FontLineSkip(f);
    // A wrapped text is as wide as its wrap even if its lines are shorter, so alignment works
    // within that box.
    int width = wrapPx ? static_cast<int>(std::ceil(*wrapPx)) : 0;
    std::vector<sdl::SurfacePtr> rendered;
    for (const auto& l : lines) {
        // An empty line stays null but still takes up a row below.
        rendered.emplace_back(l.empty() ? nullptr : TTF_RenderUTF8_Blended(f, l.c_str(), white));
        if (rendered.back() && !wrapPx) width = std::max(width, rendered.back()->w);
    }
    const int height = std::max(1, static_cast<int>(lines.size()) * skip);
    sdl::SurfacePtr all(SDL_CreateRGBSurfaceWithFormat(0, std::max(1, width), height, 32, SDL_PIXELFORMAT_ARGB8888));
    if (!all) return nullptr;
    // White with no alpha underneath keeps the glyph edges from darkening.
    SDL_FillRect(all.get(), nullptr, SDL_MapRGBA(all->format, 255, 255, 255, 0));
    int y = 0;
    for (const auto& s : rendered) {
        if (s) {
            SDL_SetSurfaceBlendMode(s.get(), SDL_BLENDMODE_BLEND);
            // In a box 200 wide, a line of 120 starts at 0, 40 or 80 for left, centre or right.
            const int x = align == Align::Left ? 0 : align == Align::Right ? width - s->w : (width - s->w) / 2;
            SDL_Rect dst{x, y, s->w, s->h};
            SDL_BlitSurface(s.get(), nullptr, all.get(), &dst);
        }
        y += skip;
    }
    return all;
}

}  // namespace

}  // namespace engine
