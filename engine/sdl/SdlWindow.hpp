#pragma once
// The window, its renderer and the folders, on SDL2.
//
// Implemented:
// - SDL start-up
// - a resizable high-density window whose drawable is the asked-for screen size
// - that window scaled down to fit the usable desktop when that is smaller
// - an accelerated renderer with the software one as fallback, the offscreen driver for headless runs
// - the window's class, icon and smallest size
// - desktop full screen
// - the executable's and the per-user data folder, window to drawable pixels
// Not implemented:
// - several displays (the window opens on the first)

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "engine/sdl/SdlHandles.hpp"

struct SDL_Rect;

namespace engine {

struct WindowOptions {
    std::optional<std::pair<int, int>> screen;  // drawable size in pixels
    bool headless = false;                      // offscreen window, no audio device
    std::string title;
    std::string windowClass;  // X11's WM_CLASS, as the menu entry names it
    // A script's run reads no quit event, so SIGINT and SIGTERM keep their
    // own meaning: they end it.
    bool scripted = false;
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
    // The screen the game lays out for: the asked-for size, or the first
    // drawable size, even when the window was made smaller to fit.
    [[nodiscard]] int screenWidth() const { return screenW_; }
    [[nodiscard]] int screenHeight() const { return screenH_; }

    // The window's icon from an image file; false with a message.
    bool setIcon(const std::string& file, std::string& error);
    // The smallest drawable the window may be resized to, no larger than
    // the desktop holds at that shape.
    void setMinimumPixels(int w, int h);
    // Desktop full screen on and off (the renderer letterboxes).
    void toggleFullscreen();
    [[nodiscard]] bool fullscreen() const;
    // On a real desktop, where a window can be resized, minimised or hidden
    // (not headless, not SDL's offscreen driver).
    [[nodiscard]] bool onDesktop() const { return desktop_; }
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
    bool makeRenderer(bool headless, std::string& error);
    // Scales the window down to the desktop; true if it did.
    bool fitOnDesktop(const SDL_Rect& usable);

    bool started_ = false;
    bool desktop_ = false;  // a window on a real desktop, not offscreen
    int screenW_ = 0, screenH_ = 0;
    int roomW_ = 0, roomH_ = 0;  // the usable desktop inside the window frame; 0: unknown
    sdl::WindowPtr window_;
    sdl::RendererPtr renderer_;
    bool software_ = false;
    std::uint32_t pixelFormat_ = 0;
};

}  // namespace engine
