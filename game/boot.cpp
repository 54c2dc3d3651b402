/*
 * Turns the platform's safe rectangle into one set of display values, prepares the engine's stage
 * with them, and only then makes the game. Start-up and a first frame run on the finished session
 * before the caller gets it. The session holds the engine by reference, so the engine must outlive
 * it.
 */
#include "game/boot.hpp"

#include <cmath>

#include "engine/display/ImageFiles.hpp"

namespace kavessa {

namespace {
// Tests that a seed was given, not its value, so a seed of 0 is used as such.
engine::Random makeRandom(const BootOptions& o) { return o.seed ? engine::Random(*o.seed) : engine::Random(); }
}  // namespace

Display displayFor(int pixelWidth, int pixelHeight) {
    Display d;
    d.area = contentArea(pixelWidth, pixelHeight);
    d.pixelsPerUnit = pixelsPerUnit(pixelWidth, pixelHeight, d.area);
    d.imageSuffix = std::string(imageSuffix(d.pixelsPerUnit));
    return d;
}

Session::Session(engine::Engine& e, const engine::Platform& p, const BootOptions& o)
    : engine(e),
      // The game lays out in what the system leaves of the screen.
      display(displayFor(p.device.safe().width, p.device.safe().height)),
      device(p.device),
      preferences(p.preferences),
      audio_(engine.log, p.audio),
      ads_(engine.log, p.ads),
      share_(engine.log, p.share),
      boxes_(*p.files, p.dataDir, engine.log, {0, kFullCount}),
      random_(makeRandom(o)) {
    const double w = display.area.width, h = display.area.height;
    // Text is laid out at the screen's density (at least 1), and drawn at it.
    if (p.setContentArea) p.setContentArea(w, h, std::max(1.0, display.pixelsPerUnit));
    engine.stage.setTextMeasurer(p.text);
    engine.stage.setTextPlates(p.preferences.moreContrast);
    // The lambda takes its own copies of the check and the suffix, since the stage keeps it after
    // this constructor returns.
    if (p.assetExists) {
        // The nearest shape's file at the screen's density where it exists,
        // else the density variant, else the plain file.
        engine.stage.setImageResolver([exists = p.assetExists, suffix = display.imageSuffix](
                                          const std::string& name, double width, double height) {
            return engine::chooseImageFile(name, suffix, width, height, exists);
        });
    }
    game_ = std::make_unique<Game>(
        engine, Services{audio_, ads_, share_, boxes_, random_, device, p.documentsDir, p.hideStatusBar, p.preferences},
        w, h);
}

// The game goes first, while the services it was given still exist.
Session::~Session() { game_.reset(); }

// Density is rounded to two decimals: 1.2857 is written as 1.29.
nlohmann::json Session::meta() const {
    const engine::PixelRect safe = device.safe();
    return {
        {"screen", {{"width", device.screenWidth}, {"height", device.screenHeight}}},
        {"safe_area", {{"x", safe.x}, {"y", safe.y}, {"width", safe.width}, {"height", safe.height}}},
        {"content", {{"width", display.area.width}, {"height", display.area.height}}},
        {"pixels_per_unit", std::round(display.pixelsPerUnit * 100) / 100},
        {"image_suffix", display.imageSuffix},
        {"platform", device.platform},
        {"preferences", {{"reduced_motion", preferences.reducedMotion}, {"more_contrast", preferences.moreContrast}}}};
}

std::unique_ptr<Session> boot(engine::Engine& e, const engine::Platform& platform, const BootOptions& options) {
    auto s = std::make_unique<Session>(e, platform, options);
    startUp(s->game());
    s->engine.frame(0);
    return s;
}

}  // namespace kavessa
