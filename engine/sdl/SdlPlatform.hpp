#pragma once
// The desktop platform on SDL2. This header keeps SDL out of its users;
// only the files in engine/sdl include SDL.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/Engine.hpp"
#include "engine/services/Audio.hpp"
#include "engine/services/Services.hpp"

namespace engine {

struct WindowOptions {
    std::optional<std::pair<int, int>> screen;  // drawable size in pixels
    bool headless = false;                      // offscreen window, no audio device
    std::string title = "";
};

class SdlPlatform final : public TextMeasurer {
public:
    SdlPlatform();
    ~SdlPlatform() override;
    SdlPlatform(const SdlPlatform&) = delete;
    SdlPlatform& operator=(const SdlPlatform&) = delete;

    // Opens SDL, the window and its renderer. False with a message on failure.
    bool open(const WindowOptions& opts, std::string& error);
    int pixelWidth() const;   // drawable size now
    int pixelHeight() const;
    std::string platformName() const;
    std::string basePath() const;  // folder of the executable
    std::string prefPath() const;  // SDL's per-user data folder for the game

    // Where assets are read and how names map to files.
    void setAssetDir(const std::string& dir);
    void setFontFile(const std::string& font, const std::string& file);  // relative to the asset dir
    void setContentSize(double w, double h);
    void setConsole(EventLog* log) { log_ = log; }
    void setMeasureScale(double s) { measureScale_ = s; }
    // The file an image name drawn at width x height loads (ImageFiles.hpp).
    std::string resolveImage(const std::string& name, const std::string& suffix, double width, double height) const;

    Size measure(const std::string& font, double size, const std::string& text, std::optional<double> wrap) override;

    // Draws the stage into the back buffer; present() shows it.
    void render(const Stage& stage);
    // Whether render() may keep what stays put in a layer of its own (on
    // by default); off draws every object every frame, for comparisons.
    void setLayerCache(bool on);
    // How many bottom objects the last render() copied in from that layer.
    std::size_t layeredObjects() const;
    void present();
    bool savePng(const Stage& stage, const std::string& path, std::string& error);
    // What render() drew, as 0xAARRGGBB row by row; empty on failure.
    std::vector<std::uint32_t> readPixels() const;

    // Content point under a window pixel; false in the letterbox strip.
    bool toContent(double px, double py, double& x, double& y) const;

    // The SDL_Renderer underneath, for benchmarks that draw beside the
    // stage on the same renderer; opaque so this header stays free of SDL.
    void* nativeRenderer() const;

    // The desktop loop: real time, 30 frames per second, sleeping while
    // nothing is due. Returns when the window closes.
    void run(Engine& engine);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    EventLog* log_ = nullptr;
    double measureScale_ = 1;
};

// SDL2_mixer. Silent, not failing, when no audio device opens.
class SdlAudio final : public Audio {
public:
    SdlAudio(std::string assetDir, EventLog& log, bool openDevice);
    ~SdlAudio() override;
    SoundId load(const std::string& name, const std::string& file) override;
    void play(SoundId sound, const PlayOptions& opts) override;
    void setVolume(int channel, double volume) override;
    void fadeOut(int channel, int ms) override;
    void rewind(int channel) override;
    void stop(int channel) override;

private:
    std::string dir_;
    EventLog& log_;
    bool open_ = false;
    std::vector<void*> chunks_;
};

}  // namespace engine
