/*
 * Boots the whole game on a real SDL renderer with a throwaway data folder, then lets a benchmark
 * step it on virtual time. The constructor sets allocator, start-up files and SDL hints before the
 * platform opens, and booting comes last. From then on script() and frame() advance the engine,
 * and draw() shows the stage. When the platform cannot open there is no session, so ok() has to be
 * checked first.
 */
#include "bench/Rig.hpp"

#include <SDL.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <cstdlib>
#include <fstream>
#include <random>
#include <stdexcept>

#include "engine/automation/Runner.hpp"
#include "engine/automation/Script.hpp"
#include "game/config.hpp"
#include "game/data/QuestionBank.hpp"

namespace bench {

std::string assetDir() { return KAVESSA_ASSET_DIR; }

std::string toPeakScript(int h) {
    // Answers are rows 150 apart, the first tapped at h - 700. With h = 1920 and correct answer 3
    // the tap lands at 1920 - 750 + 300 + 50 = 1520.
    const int k = kavessa::questionRecord(1).correctAnswer;
    return "tap 400 " + std::to_string(h - 200) + "\nwait 300\n" + "tap 400 " +
           std::to_string(h - 750 + 150 * (k - 1) + 50) + "\nwait 1166\n";
}

void useGameAllocator() {
#if defined(__GLIBC__)
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);  // as game/main.cpp
    mallopt(M_TRIM_THRESHOLD, 128 * 1024);  // glibc's default
#endif
}

Rig::Rig(const RigOptions& opt) {
    if (opt.gameAllocator) useGameAllocator();
    std::mt19937_64 rng{std::random_device{}()};
    // The random number keeps two runs at once out of each other's folder.
    dataDir_ = std::filesystem::temp_directory_path() / ("kavessa-bench-" + std::to_string(rng()));
    std::filesystem::create_directories(dataDir_);
    for (const auto& [name, text] : opt.files) std::ofstream(dataDir_ / name) << text;

    eng.log.setRecording(false);
    eng.log.setConsoleSink([](const std::string&) {});
    const bool headless = opt.renderer == "offscreen";
    // SDL reads this hint when the renderer is created, so it has to be set before open().
    if (!headless) SDL_SetHint(SDL_HINT_RENDER_DRIVER, opt.renderer.c_str());
    // Naming the driver turns SDL's command batching off; the game runs
    // batched, and so does this.
    SDL_SetHint(SDL_HINT_RENDER_BATCHING, "1");
    // The game falls back to the software renderer where there is no
    // OpenGL; SDL would otherwise show the window's pixels through OpenGL.
    if (opt.renderer == "software") SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (!platform.open(kavessa::identity(), {std::make_pair(opt.width, opt.height), headless, ""}, error_,
                       assetDir())) {
        // ok_ stays false and session_ null here; contentWidth() and contentHeight() dereference
        // session_.
        return;
    }
    engine::Platform p = platform.platform();  // no sound device: a benchmark draws
    p.files = &files_;
    p.dataDir = dataDir_.string();
    p.documentsDir = p.dataDir;
    p.device.platform = "Linux";
    session_ = kavessa::boot(eng, p, {7});
    ok_ = true;
}

Rig::~Rig() {
    // The session ends before its data folder is deleted. The error_code overload keeps a failed
    // removal from throwing out of the destructor.
    session_.reset();
    std::error_code ec;
    std::filesystem::remove_all(dataDir_, ec);
}

std::string defaultRenderer() { return std::getenv("DISPLAY") ? "software" : "offscreen"; }

std::string Rig::rendererName() const {
    SDL_RendererInfo info{};
    if (!ok_) return "none";
    if (SDL_Renderer* r = platform.renderer().native(); r && SDL_GetRendererInfo(r, &info) == 0) return info.name;
    return "none";
}

void Rig::script(const std::string& text) {
    auto parsed = engine::parseScript(text);
    if (auto* err = std::get_if<engine::ScriptError>(&parsed)) throw std::runtime_error(err->message);
    engine::runScript(eng, std::get<std::vector<engine::Command>>(parsed), {});
}

void Rig::frame() { eng.frame(engine::nextFrameAfter(eng.now())); }

void Rig::draw() {
    platform.renderer().render(eng.stage);
    platform.renderer().present();
    // Clearing the mark lets stage.changed() tell whether anything moved since this draw;
    // runTour() decides by it whether to draw.
    eng.stage.clearChanged();
}

engine::Handle Rig::named(const std::string& name) const {
    engine::Handle found;
    eng.stage.draw([&](const engine::Node& n, const engine::Placement&) {
        // The first match in drawing order wins; with no match the handle stays empty.
        if (found.empty() && n.name == name) found = n.self;
    });
    return found;
}

}  // namespace bench
