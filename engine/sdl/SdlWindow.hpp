#pragma once
// The window, its renderer and the folders, on SDL2.
//
// Implemented: SDL start-up, a resizable high-density window whose
// drawable is the asked-for screen size, an accelerated renderer with the
// software one as fallback, the offscreen driver for headless runs, the
// executable's and the per-user data folder, window to drawable pixels.
// Not implemented: several displays, full screen, a window icon.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "engine/sdl/SdlHandles.hpp"

namespace engine {

struct WindowOptions {
    std::optional<std::pair<int, int>> screen;  // drawable size in pixels
    bool headless = false;                      // offscreen window, no audio device
    std::string title;
};

class SdlWindow {
public:
    SdlWindow() = default;
    ~SdlWindow();
    SdlWindow(const SdlWindow&) = delete;
    SdlWindow& operator=(const SdlWindow&) = delete;

    // Starts SDL and opens the window and its renderer. False with a
    // message on failure.
    bool open(const WindowOptions& opts, std::string& error);

    // A new renderer of the same kind, for one whose GPU context was lost
    // (a browser's WebGL). False with a message on failure.
    bool remakeRenderer(std::string& error);

    [[nodiscard]] int pixelWidth() const;  // drawable size now
    [[nodiscard]] int pixelHeight() const;
    // A point in window coordinates, in drawable pixels.
    void toPixels(int wx, int wy, double& px, double& py) const;

    [[nodiscard]] SDL_Window* native() const { return window_.get(); }
    [[nodiscard]] SDL_Renderer* renderer() const { return renderer_.get(); }
    [[nodiscard]] bool software() const { return software_; }  // SDL's software renderer
    // The pixel format the software renderer blends into.
    [[nodiscard]] std::uint32_t pixelFormat() const { return pixelFormat_; }

    [[nodiscard]] static std::string platformName();
    [[nodiscard]] static std::string basePath();  // folder of the executable
    // SDL's per-user data folder for this organisation and app, no trailing slash.
    [[nodiscard]] static std::string prefPath(const std::string& org, const std::string& app);

private:
    bool started_ = false;
    sdl::WindowPtr window_;
    sdl::RendererPtr renderer_;
    bool software_ = false;
    std::uint32_t pixelFormat_ = 0;
};

}  // namespace engine
