#include "engine/sdl/SdlPlatform.hpp"

#include <SDL.h>

#include "engine/Engine.hpp"
#include "engine/sdl/SdlLoop.hpp"

namespace engine {

namespace {
bool fileExists(const std::string& path) {
    SDL_RWops* rw = SDL_RWFromFile(path.c_str(), "rb");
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
    if (!window_.open(w, error)) return false;
    if (!text_.started()) {
        error = "cannot start SDL_ttf";
        return false;
    }
    assetDir_ = assetDir;
    if (assetDir_.empty()) {
        // Beside the executable in a build, in the prefix's share folder
        // once installed.
        const std::string base = SdlWindow::basePath();
        const std::string marker = app.fonts.empty() ? std::string() : "/" + app.fonts.front().second;
        assetDir_ = base + "assets";
        for (const auto& dir : {base + "assets", base + "../share/" + app.app + "/assets"}) {
            if (!marker.empty() && fileExists(dir + marker)) {
                assetDir_ = dir;
                break;
            }
        }
    }
    text_.setConsole(console_);
    text_.setAssetDir(assetDir_);
    for (const auto& [font, file] : app.fonts) text_.setFontFile(font, file);
    renderer_ = std::make_unique<SdlRenderer>(window_.renderer(), text_, window_.software(), window_.pixelFormat());
    renderer_->setConsole(console_);
    renderer_->setAssetDir(assetDir_);
    return true;
}

void SdlPlatform::openAudio(EventLog& log, bool openDevice) {
    audio_ = std::make_unique<SdlAudio>(assetDir_, log, openDevice, app_.reservedChannels);
}

std::string SdlPlatform::prefPath() const { return SdlWindow::prefPath(app_.org, app_.app); }

Platform SdlPlatform::platform() {
    Platform p;
    p.text = &text_;
    p.assetExists = [dir = assetDir_](const std::string& file) { return fileExists(dir + "/" + file); };
    p.setContentArea = [this](double w, double h, double pixelsPerUnit) {
        renderer_->setContentSize(w, h);
        text_.setMeasureScale(pixelsPerUnit);
    };
    p.audio = audio_.get();
    p.device = {SdlWindow::platformName(), window_.pixelWidth(), window_.pixelHeight()};
    return p;
}

void SdlPlatform::show(Stage& stage) {
    if (!stage.changed()) return;
    renderer_->render(stage);
    renderer_->present();
    stage.clearChanged();
}

void SdlPlatform::run(Engine& engine) { SdlLoop(engine, window_, *renderer_).run(); }

}  // namespace engine
