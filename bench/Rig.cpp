#include "bench/Rig.hpp"

#include <SDL.h>

#include <cstdlib>
#include <random>
#include <stdexcept>

#include "engine/automation/Runner.hpp"
#include "engine/automation/Script.hpp"
#include "game/config.hpp"
#include "game/data/QuestionBank.hpp"

namespace bench {

std::string assetDir() { return KAVESSA_ASSET_DIR; }

std::string toPeakScript(int h) {
    const int k = kavessa::questionRecord(1).correctAnswer;
    return "tap 400 " + std::to_string(h - 200) + "\nwait 300\n" + "tap 400 " +
           std::to_string(h - 750 + 150 * (k - 1) + 50) + "\nwait 1166\n";
}

Rig::Rig(const RigOptions& opt) {
    std::mt19937_64 rng{std::random_device{}()};
    dataDir_ = std::filesystem::temp_directory_path() / ("kavessa-bench-" + std::to_string(rng()));
    std::filesystem::create_directories(dataDir_);

    eng.log.setRecording(false);
    eng.log.setConsoleSink([](const std::string&) {});
    const bool headless = opt.renderer == "offscreen";
    if (!headless) SDL_SetHint(SDL_HINT_RENDER_DRIVER, opt.renderer.c_str());
    // The game falls back to the software renderer where there is no
    // OpenGL; SDL would otherwise show the window's pixels through OpenGL.
    if (opt.renderer == "software") SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    platform.setConsole(&eng.log);
    if (!platform.open({std::make_pair(opt.width, opt.height), headless, "Kavessa Trivia"}, error_)) return;

    const int pw = platform.pixelWidth(), ph = platform.pixelHeight();
    area_ = kavessa::contentArea(pw, ph);
    const double ppu = kavessa::pixelsPerUnit(pw, ph, area_);
    suffix_ = std::string(kavessa::imageSuffix(ppu));
    platform.setAssetDir(assetDir());
    platform.setFontFile("marker felt", "fonts/ComicNeue-Bold.otf");
    platform.setFontFile("chalkduster", "fonts/CabinSketch-Bold.ttf");
    platform.setContentSize(area_.width, area_.height);
    platform.setMeasureScale(std::max(1.0, ppu));
    eng.stage.setTextMeasurer(&platform);
    eng.stage.setImageResolver(
        [this](const std::string& name, double w, double h) { return platform.resolveImage(name, suffix_, w, h); });

    audio_ = std::make_unique<engine::RecordingAudio>(eng.log, nullptr);
    ads_ = std::make_unique<engine::AdService>(eng.log);
    share_ = std::make_unique<engine::ShareService>(eng.log, nullptr);
    files_ = std::make_unique<engine::PosixFileSystem>();
    boxes_ = std::make_unique<engine::BoxStore>(*files_, dataDir_.string(), eng.log,
                                                engine::BoxRules{0, kavessa::kFullCount});
    random_ = std::make_unique<engine::Random>(7);
    game_ = std::make_unique<kavessa::Game>(
        eng,
        kavessa::Services{*audio_, *ads_, *share_, *boxes_, *random_, {"Linux", pw, ph}, dataDir_.string(), {}},
        area_.width, area_.height);
    kavessa::startUp(*game_);
    eng.frame(0);
    ok_ = true;
}

Rig::~Rig() {
    game_.reset();
    std::error_code ec;
    std::filesystem::remove_all(dataDir_, ec);
}

std::string defaultRenderer() { return std::getenv("DISPLAY") ? "software" : "offscreen"; }

std::string Rig::rendererName() const {
    SDL_RendererInfo info{};
    if (auto* r = static_cast<SDL_Renderer*>(platform.nativeRenderer()); r && SDL_GetRendererInfo(r, &info) == 0)
        return info.name;
    return "none";
}

void Rig::script(const std::string& text) {
    auto parsed = engine::parseScript(text);
    if (auto* err = std::get_if<engine::ScriptError>(&parsed)) throw std::runtime_error(err->message);
    engine::runScript(eng, std::get<std::vector<engine::Command>>(parsed), {});
}

void Rig::frame() { eng.frame((eng.now() / engine::kFrameTicks + 1) * engine::kFrameTicks); }

void Rig::draw() {
    platform.render(eng.stage);
    platform.present();
    eng.stage.clearChanged();
}

engine::Handle Rig::named(const std::string& name) const {
    engine::Handle found;
    eng.stage.draw([&](const engine::Node& n, const engine::Placement&) {
        if (found.empty() && n.name == name) found = n.self;
    });
    return found;
}

}  // namespace bench
