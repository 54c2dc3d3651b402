#pragma once
// Text on SDL2_ttf.
//
// Implemented: fonts by the game's names mapped to files in the asset
// folder, opened once per pixel size; measuring for layout at a fixed
// density; wrapped and aligned lines rendered white, to be tinted by the
// renderer. A font that cannot be opened is reported once and its texts
// measure by a rough estimate and draw nothing.
// Not implemented: right-to-left text, kerning across lines, emoji.

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "engine/display/Stage.hpp"
#include "engine/sdl/SdlHandles.hpp"

namespace engine {

class EventLog;

class SdlText final : public TextMeasurer {
public:
    SdlText();
    ~SdlText() override;
    SdlText(const SdlText&) = delete;
    SdlText& operator=(const SdlText&) = delete;

    [[nodiscard]] bool started() const { return ttfStarted_; }
    void setAssetDir(const std::string& dir) { assetDir_ = dir; }
    void setFontFile(const std::string& font, const std::string& file) { fontFiles_[font] = file; }  // asset-relative
    // Text is laid out at this many pixels per unit, whenever it is measured.
    void setMeasureScale(double s) { measureScale_ = s; }
    void setConsole(EventLog* log) { log_ = log; }

    [[nodiscard]] Size measure(const std::string& font, double size, const std::string& text,
                               std::optional<double> wrap) override;

    // A text object at px pixels a unit of size, wrapped at wrapPx, as white
    // pixels with alpha; null when there is nothing to draw.
    [[nodiscard]] sdl::SurfacePtr render(const Node& n, int px, std::optional<double> wrapPx);

private:
    _TTF_Font* font(const std::string& name, int px);
    void say(const std::string& line);

    std::string assetDir_;
    std::map<std::string, std::string> fontFiles_;
    std::map<std::pair<std::string, int>, sdl::FontPtr> fonts_;
    std::set<std::string> failed_;  // fonts already reported
    double measureScale_ = 1;
    EventLog* log_ = nullptr;
    bool ttfStarted_ = false;
};

}  // namespace engine
