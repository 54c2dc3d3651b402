#pragma once
// Text on SDL2_ttf.
//
// Implemented:
// - fonts by the game's names mapped to files in the asset folder, opened once per pixel size
// - measuring for layout at a fixed density
// - wrapped and aligned lines rendered white, to be tinted by the renderer
// - a font that cannot be opened is reported once and its texts measure by a rough estimate and draw nothing
// Not implemented:
// - right-to-left text
// - kerning across lines
// - emoji

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>

#include "engine/display/Stage.hpp"
#include "engine/sdl/SdlHandles.hpp"

namespace engine {

class EventLog;

class SdlText final : public TextMeasurer {
public:
    // Fonts by name from files in assetDir (names to asset-relative files);
    // a font that cannot be opened is told on console (null: SDL's log).
    explicit SdlText(std::string assetDir = "", std::map<std::string, std::string> fontFiles = {},
                     EventLog* console = nullptr);
    ~SdlText() override;
    SdlText(const SdlText&) = delete;
    SdlText& operator=(const SdlText&) = delete;

    [[nodiscard]] bool started() const { return ttfStarted_; }
    // Text is laid out at this many pixels per unit, whenever it is measured.
    void setMeasureScale(double s) { measureScale_ = s; }

    [[nodiscard]] Size measure(const std::string& font, double size, const std::string& text,
                               std::optional<double> wrap) override;

    // A text object at px pixels a unit of size, wrapped at wrapPx, as white
    // pixels with alpha; null when there is nothing to draw.
    [[nodiscard]] sdl::SurfacePtr render(const Node& n, int px, std::optional<double> wrapPx);

    // What render() needs of a text object, to render it on another thread.
    struct Job {
        std::string text, font;
        Align align = Align::Center;
        int px = 1;
        std::optional<double> wrapPx;
    };
    [[nodiscard]] static Job job(const Node& n, int px, std::optional<double> wrapPx);
    // The same pixels as render(), from any thread: on the thread that made
    // this, with its fonts; on another, with fonts of that thread's own
    // (SDL_ttf's fonts are not to be shared between threads), quietly null
    // where render() would report a font.
    [[nodiscard]] sdl::SurfacePtr renderAnywhere(const Job& s);

private:
    _TTF_Font* font(const std::string& name, int px);
    void say(const std::string& line);

    const std::string assetDir_;
    const std::map<std::string, std::string> fontFiles_;
    std::map<std::pair<std::string, int>, sdl::FontPtr> fonts_;
    std::set<std::string> failed_;  // fonts already reported
    double measureScale_ = 1;
    EventLog* const log_;
    bool ttfStarted_ = false;
    std::thread::id home_ = std::this_thread::get_id();
};

}  // namespace engine
