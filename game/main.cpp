// Kavessa Trivia: the desktop entry point. Reads the options, opens the
// platform, fixes the content area from the screen, runs start-up, then
// either plays in a window or runs an automation script.

#include <cmath>
#include <iostream>

#include "engine/automation/Options.hpp"
#include "engine/automation/Runner.hpp"
#include "engine/automation/Script.hpp"
#include "engine/os/DesktopShare.hpp"
#include "engine/os/PosixFiles.hpp"
#include "engine/os/ReadFile.hpp"
#include "engine/sdl/SdlPlatform.hpp"
#include "game/config.hpp"
#include "game/shell/Game.hpp"

namespace {

std::string findAssets(engine::SdlPlatform& p) {
    engine::PosixFileSystem fs;
    const std::string base = p.basePath();
    for (const auto& dir : {base + "assets", base + "../share/kavessa-trivia/assets"}) {
        if (fs.exists(dir + "/template.png")) return dir;
    }
    return base + "assets";
}

}  // namespace

int main(int argc, char** argv) {
    auto parsed = engine::parseOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (auto* err = std::get_if<engine::OptionError>(&parsed)) {
        std::cerr << "kavessa-trivia: " << err->message << "\n" << engine::usage();
        return 2;
    }
    engine::Options opt = std::get<engine::Options>(parsed);
    if (opt.help) {
        std::cout << engine::usage();
        return 0;
    }

    // The whole script is checked before anything starts, so a bad line
    // has saved nothing.
    std::string script;
    if (opt.script) {
        std::string error;
        if (!engine::readScript(*opt.script, script, error)) {
            std::cerr << "kavessa-trivia: " << error << "\n";
            return 2;
        }
        if (auto err = engine::checkScript(script)) {
            std::cerr << "kavessa-trivia: " << *opt.script << ": " << err->message << "\n";
            return 2;
        }
    }

    engine::Engine eng;
    eng.log.setRecording(opt.script.has_value());

    // The game is upright: a landscape screen is taken as the same screen
    // turned upright.
    if (opt.screen && opt.screen->first > opt.screen->second) std::swap(opt.screen->first, opt.screen->second);

    engine::SdlPlatform platform;
    platform.setConsole(&eng.log);
    std::string error;
    if (!platform.open({opt.screen, opt.headless, "Kavessa Trivia"}, error)) {
        std::cerr << "kavessa-trivia: " << error << "\n";
        return 1;
    }
    const int pw = platform.pixelWidth(), ph = platform.pixelHeight();
    const kavessa::ContentArea area = kavessa::contentArea(pw, ph);
    const double ppu = kavessa::pixelsPerUnit(pw, ph, area);
    const std::string suffix(kavessa::imageSuffix(ppu));

    const std::string assets = findAssets(platform);
    platform.setAssetDir(assets);
    platform.setFontFile("marker felt", "fonts/ComicNeue-Bold.otf");
    platform.setFontFile("chalkduster", "fonts/CabinSketch-Bold.ttf");
    platform.setContentSize(area.width, area.height);
    // Text is laid out at the screen's density (at least 1), and drawn at it.
    platform.setMeasureScale(std::max(1.0, ppu));
    eng.stage.setTextMeasurer(&platform);
    eng.stage.setImageResolver([&](const std::string& name) { return platform.resolveImage(name, suffix); });

    engine::SdlAudio mixer(assets, eng.log, !opt.headless);
    engine::RecordingAudio audio(eng.log, &mixer);
    engine::AdService ads(eng.log);
    engine::DesktopShare launcher(eng.log);
    // A scripted run only records what it would have opened.
    engine::ShareService share(eng.log, opt.script ? nullptr : &launcher);
    engine::PosixFileSystem files;
    const std::string dataDir = opt.dataDir.value_or(platform.prefPath());
    engine::BoxStore boxes(files, dataDir, eng.log, {0, kavessa::kFullCount});
    engine::Random random = opt.seed ? engine::Random(*opt.seed) : engine::Random();
    const engine::Device device{opt.platform.value_or(platform.platformName()), pw, ph};

    kavessa::Game game(eng, {audio, ads, share, boxes, random, device, dataDir, {}}, area.width, area.height);
    kavessa::startUp(game);
    eng.frame(0);

    if (!opt.script) {
        platform.run(eng);
        return 0;
    }
    engine::RunHooks hooks;
    hooks.meta = {{"screen", {{"width", pw}, {"height", ph}}},
                  {"content", {{"width", area.width}, {"height", area.height}}},
                  {"pixels_per_unit", std::round(ppu * 100) / 100},
                  {"image_suffix", suffix},
                  {"platform", device.platform}};
    hooks.state = [&] { return kavessa::stateJson(game); };
    hooks.shot = [&](const std::string& path, std::string& err) { return platform.savePng(eng.stage, path, err); };
    if (!opt.headless) {
        hooks.afterFrame = [&] {
            if (!eng.stage.changed()) return;
            platform.render(eng.stage);
            platform.present();
            eng.stage.clearChanged();
        };
    }
    return engine::runScript(eng, std::string_view(script), hooks);
}
