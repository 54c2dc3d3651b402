// Kavessa Trivia: the desktop entry point. Reads the options, opens the
// SDL platform, adds the operating system's parts, boots the game, then
// either plays in a window or runs an automation script.

#include <csignal>
#include <iostream>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "engine/automation/Options.hpp"
#include "engine/automation/Runner.hpp"
#include "engine/automation/Script.hpp"
#include "engine/os/DesktopPreferences.hpp"
#include "engine/os/DesktopShare.hpp"
#include "engine/os/PosixFiles.hpp"
#include "engine/os/ReadFile.hpp"
#include "engine/sdl/SdlPlatform.hpp"
#include "game/boot.hpp"
#include "game/config.hpp"

namespace {

int play(int argc, char** argv) {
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

    engine::SdlPlatform sdl(&eng.log);
    std::string error;
    engine::WindowOptions window{opt.screen, opt.headless, ""};
    window.scripted = opt.script.has_value();
    if (!sdl.open(kavessa::identity(), window, error)) {
        std::cerr << "kavessa-trivia: " << error << "\n";
        return 1;
    }
    if (opt.insets) {
        const int sw = sdl.window().screenWidth(), sh = sdl.window().screenHeight();
        const engine::PixelRect safe = engine::safeRect(sw, sh, *opt.insets);
        if (safe.x + safe.width + opt.insets->right > sw || safe.y + safe.height + opt.insets->bottom > sh) {
            std::cerr << "kavessa-trivia: --insets leave nothing of the " << sw << "x" << sh << " screen\n";
            return 2;
        }
        sdl.setInsets(*opt.insets, sw, sh);
    }
    sdl.openAudio(eng.log, !opt.headless);
    engine::PosixFileSystem files;
    // A share that could not be made is told in a box over the window, with
    // what the player would have sent put on the clipboard: the box's own
    // text cannot be selected.
    engine::DesktopShare launcher(eng.log, [&](const engine::ShareFailure& f) {
        const engine::ShareNotice notice = engine::shareNotice(f, sdl.copyText(f.text));
        sdl.tell(notice.title, notice.message);
    });
    engine::Platform platform = sdl.platform();
    platform.files = &files;
    // A scripted run only records what it would have opened.
    platform.share = opt.script ? nullptr : &launcher;
    platform.dataDir = opt.dataDir.value_or(sdl.prefPath());
    platform.documentsDir = platform.dataDir;
    if (opt.platform) platform.device.platform = *opt.platform;
    // A scripted run plays alike on every desktop: only its options ask.
    const engine::Preferences desktop = opt.script ? engine::Preferences{} : engine::desktopPreferences();
    platform.preferences = {desktop.reducedMotion || opt.reduceMotion, desktop.moreContrast || opt.moreContrast};
    auto session = kavessa::boot(eng, platform, {opt.seed});

    if (!opt.script) {
        sdl.run(eng, [&] { return launcher.poll(); });
        return 0;
    }
    engine::RunHooks hooks;
    hooks.meta = session->meta();
    hooks.state = [&] { return kavessa::stateJson(session->game()); };
    hooks.shot = [&](std::string& png, std::string& err) { return sdl.renderer().png(eng.stage, png, err); };
    if (!opt.headless) hooks.afterFrame = [&] { sdl.show(eng.stage); };
    return engine::runScript(eng, std::string_view(script), hooks);
}

}  // namespace

int main(int argc, char** argv) {
#if defined(__GLIBC__)
    // Pixel buffers of several megabytes come and go with every scene,
    // some made on the image workers' threads: served straight from the
    // system and given back when freed, instead of from heaps they leave
    // holes in that keep growing.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
#endif
    // A file-size limit (a full quota) must fail the write, not kill the
    // game: a failed save or dump is told and play goes on.
    std::signal(SIGXFSZ, SIG_IGN);
    // Nothing may escape into the C runtime's abort: say what went wrong.
    try {
        return play(argc, argv);
    } catch (const std::exception& e) {
        std::cerr << "kavessa-trivia: " << e.what() << "\n";
    } catch (...) {
        std::cerr << "kavessa-trivia: unexpected failure\n";
    }
    return 1;
}
