#pragma once
// The desktop platform's SDL parts together: the window, the renderer,
// text and sound. An entry point opens it, adds the operating system's
// parts (engine/os/) to platform(), boots the game on that and runs the
// loop, or a script.
//
// Implemented:
// - everything in SdlWindow, SdlRenderer, SdlText, SdlAudio and SdlLoop
// - the asset folder beside the executable or in the install prefix's share folder
// - "@2x" files looked up in it
// - the window's icon, class and smallest size from the app's identity
// - the clipboard and a modal message box, for what the operating system's parts tell the player
// Not implemented:
// - the operating system's parts
// - advertising

#include <functional>
#include <memory>
#include <string>

#include "engine/Platform.hpp"
#include "engine/sdl/SdlAudio.hpp"
#include "engine/sdl/SdlRenderer.hpp"
#include "engine/sdl/SdlText.hpp"
#include "engine/sdl/SdlWindow.hpp"

namespace engine {

class Engine;
class SdlLoop;

class SdlPlatform {
public:
    explicit SdlPlatform(EventLog* console = nullptr) : console_(console) {}
    ~SdlPlatform();
    SdlPlatform(const SdlPlatform&) = delete;
    SdlPlatform& operator=(const SdlPlatform&) = delete;

    // Opens the window and its renderer for this app and takes its fonts
    // and folders. assetDir empty: found beside the executable. False with
    // a message on failure.
    bool open(const AppIdentity& app, const WindowOptions& window, std::string& error,
              const std::string& assetDir = "");
    // The sound device, silent without one (or when openDevice is false).
    void openAudio(EventLog& log, bool openDevice, bool later = false);

    // The SDL parts of the seam: text, image files, the screen, sound and
    // the device. The entry point adds files, sharing and the data folder.
    // It holds this platform (the content area reaches the renderer of the
    // moment through it), the text and the sound device as they are now:
    // taken after open() and openAudio(), valid while this lives.
    [[nodiscard]] Platform platform();
    // The screen's insets, in pixels of a screen of forWidth x forHeight:
    // the device reports them (set before platform()) and the picture is
    // drawn in what they leave, now and after every change.
    void setInsets(const Insets& px, int forWidth, int forHeight);

    [[nodiscard]] const std::string& assetDir() const { return assetDir_; }
    [[nodiscard]] std::string prefPath() const;  // the app's per-user data folder
    [[nodiscard]] SdlWindow& window() { return window_; }
    [[nodiscard]] SdlText& text() { return *text_; }
    // The renderer of the moment: remakeRenderer() replaces it, so an
    // SdlRenderer& (an SdlLoop's) is held only until then.
    [[nodiscard]] SdlRenderer& renderer() const { return *renderer_; }
    [[nodiscard]] SdlAudio* audio() const { return audio_.get(); }  // null before openAudio
    [[nodiscard]] const SdlWindow& window() const { return window_; }

    // A new renderer and fresh textures, after the GPU context was lost
    // (a browser's WebGL); the content area stays. The old SdlRenderer is
    // gone: whoever held it (a loop) takes renderer() again. False with a
    // message.
    bool remakeRenderer(std::string& error);

    // Draws the stage if a frame changed it, and shows it.
    void show(Stage& stage);
    // The desktop loop (SdlLoop) until the window closes; poll, if given,
    // on every turn (SdlLoop::setPoll).
    void run(Engine& engine, std::function<bool()> poll = {});

    // Puts text on the clipboard; false (with a console line) if it could not.
    bool copyText(const std::string& text);
    // A small modal box over the window, the game paused while it is open
    // if the loop is running; a console line if none can be shown.
    void tell(const std::string& title, const std::string& message);

private:
    void say(const std::string& line) const;
    [[nodiscard]] SdlRenderer::Setup rendererSetup() const;

    EventLog* console_;
    AppIdentity app_;
    std::string assetDir_;
    double contentW_ = 0, contentH_ = 0;  // as the game set it; 0: not yet
    Insets insets_;
    int insetsForW_ = 0, insetsForH_ = 0;
    // Declared in the order they must be made; torn down in reverse.
    SdlWindow window_;
    std::unique_ptr<SdlText> text_;
    std::unique_ptr<SdlRenderer> renderer_;
    std::unique_ptr<SdlAudio> audio_;
    SdlLoop* loop_ = nullptr;  // while run() runs
};

}  // namespace engine
