/*
 * Ties the SDL window, text, renderer and audio together and hands the engine a table of pointers
 * and callbacks to reach them. open() comes first: it settles the asset folder that text, renderer
 * and audio all load from, and makes the text before the renderer that borrows it. Audio is opened
 * separately, and platform() then passes on whatever exists at that moment. run() lends the same
 * objects to a frame loop until the window closes. Content size and insets are remembered here so
 * that a remade renderer can be given them again.
 */
#include "engine/sdl/SdlPlatform.hpp"

#include <SDL.h>

#include <cmath>

#include "engine/Engine.hpp"
#include "engine/sdl/SdlAssets.hpp"
#include "engine/sdl/SdlLoop.hpp"
#include "engine/services/EventLog.hpp"

namespace engine {

namespace {
bool fileExists(const std::string& path) {
    SDL_RWops* rw = sdl::openAsset(path);
    if (!rw) return false;
    SDL_RWclose(rw);
    return true;
}
}  // namespace

SdlPlatform::~SdlPlatform() {
    audio_.reset();
    renderer_.reset();  // its textures before the window's renderer
}

bool SdlPlatform::open(const AppIdentity& app, const WindowOptions& window, std::string& error,
                       const std::string& assetDir) {
    app_ = app;
    WindowOptions w = window;
    if (w.title.empty()) w.title = app.title;
    if (w.windowClass.empty()) w.windowClass = app.app;
    if (!window_.open(w, error)) return false;
    assetDir_ = assetDir;
    if (assetDir_.empty()) {
        // Beside the executable in a build, in the prefix's share folder
        // once installed.
        const std::string base = SdlWindow::basePath();
        // The first font file serves as the probe for the right folder. With base "/usr/bin/" and
        // app "game", "/usr/bin/assets" is tried first, then "/usr/bin/../share/game/assets".
        // Without fonts, or with no match, the folder beside the executable stands.
        const std::string marker = app.fonts.empty() ? std::string() : "/" + app.fonts.front().second;
        assetDir_ = base + "assets";
        for (const auto& dir : {base + "assets", base + "../share/" + app.app + "/assets"}) {
            if (!marker.empty() && fileExists(dir + marker)) {
                assetDir_ = dir;
                break;
            }
        }
    }
    std::map<std::string, std::string> fonts;
    for (const auto& [font, file] : app.fonts) fonts[font] = file;
    text_ = std::make_unique<SdlText>(assetDir_, std::move(fonts), console_);
    if (!text_->started()) {
        error = "cannot start SDL_ttf";
        return false;
    }
    renderer_ = std::make_unique<SdlRenderer>(window_.renderer(), *text_, rendererSetup());
    // A missing icon is only logged; open() still succeeds.
    if (!window.headless && !app.icon.empty()) {
        std::string why;
        if (!window_.setIcon(assetDir_ + "/" + app.icon, why)) say("window: no icon " + app.icon + ": " + why);
    }
    return true;
}

// Call after open(), which sets assetDir_, and before platform(), which copies the raw audio
// pointer as it is then.
void SdlPlatform::openAudio(EventLog& log, bool openDevice, bool later) {
    audio_ = std::make_unique<SdlAudio>(assetDir_, log, openDevice, app_.reservedChannels, later);
}

std::string SdlPlatform::prefPath() const { return SdlWindow::prefPath(app_.org, app_.app); }

Platform SdlPlatform::platform() {
    Platform p;
    p.text = text_.get();
    // The folder is captured by value, but the next callback captures this, so the Platform's
    // callbacks must not outlive this object.
    p.assetExists = [dir = assetDir_](const std::string& file) { return fileExists(dir + "/" + file); };
    p.setContentArea = [this](double w, double h, double pixelsPerUnit) {
        contentW_ = w;
        contentH_ = h;
        renderer_->setContentSize(w, h);
        text_->setMeasureScale(pixelsPerUnit);
        // Rounded up, but not for the last bit of a product like 1200 x 0.45.
        window_.setMinimumPixels(static_cast<int>(std::ceil(w * app_.minPixelsPerUnit - 1e-6)),
                                 static_cast<int>(std::ceil(h * app_.minPixelsPerUnit - 1e-6)));
    };
    p.audio = audio_.get();
    p.device = {SdlWindow::platformName(), window_.screenWidth(), window_.screenHeight(), {}};
    // Insets measured on another size than the screen's are taken to it.
    if (insetsForW_ > 0 && insetsForH_ > 0) {
        // For example, a top inset of 48 measured on a height of 1920 becomes 24 on a screen 960
        // high.
        const double kx = static_cast<double>(p.device.screenWidth) / insetsForW_;
        const double ky = static_cast<double>(p.device.screenHeight) / insetsForH_;
        p.device.insets = {
            static_cast<int>(std::lround(insets_.top * ky)), static_cast<int>(std::lround(insets_.right * kx)),
            static_cast<int>(std::lround(insets_.bottom * ky)), static_cast<int>(std::lround(insets_.left * kx))};
    }
    return p;
}

void SdlPlatform::setInsets(const Insets& px, int forWidth, int forHeight) {
    insets_ = px;
    insetsForW_ = forWidth;
    insetsForH_ = forHeight;
    if (renderer_) renderer_->setInsets(px, forWidth, forHeight);
}

// On false there is no renderer, so show() and run() must wait for a later success. Never call it
// during run(): the loop holds a reference to the old renderer.
bool SdlPlatform::remakeRenderer(std::string& error) {
    renderer_.reset();  // its textures before the window's renderer
    if (!window_.remakeRenderer(error)) return false;
    renderer_ = std::make_unique<SdlRenderer>(window_.renderer(), *text_, rendererSetup());
    if (contentW_ > 0) renderer_->setContentSize(contentW_, contentH_);
    renderer_->setInsets(insets_, insetsForW_, insetsForH_);
    return true;
}

SdlRenderer::Setup SdlPlatform::rendererSetup() const {
    return {window_.software(), window_.pixelFormat(), assetDir_, console_};
}

void SdlPlatform::show(Stage& stage) { renderer_->showChanged(stage); }

void SdlPlatform::run(Engine& engine, std::function<bool()> poll) {
    SdlLoop loop(engine, window_, *renderer_, audio_.get());
    loop.setPoll(std::move(poll));
    // Set only while the loop lives on this stack frame, so tell() can pause the game around its
    // box.
    loop_ = &loop;
    loop.run();
    loop_ = nullptr;
}

bool SdlPlatform::copyText(const std::string& text) {
    if (SDL_SetClipboardText(text.c_str()) == 0) return true;
    say(std::string("clipboard: cannot copy: ") + SDL_GetError());
    return false;
}

void SdlPlatform::tell(const std::string& title, const std::string& message) {
    const bool shown =
        loop_ ? loop_->showMessage(title, message)
              : SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_WARNING, title.c_str(), message.c_str(), window_.native()) == 0;
    if (!shown) say("message box: cannot show \"" + title + "\": " + SDL_GetError());
}

void SdlPlatform::say(const std::string& line) const {
    if (console_) {
        console_->console(line);
    } else {
        // The text goes through "%s" so that a percent sign in it is not read as a format.
        SDL_Log("%s", line.c_str());
    }
}

}  // namespace engine
