#pragma once
// The whole game on the real SDL platform, set up as the game's own main()
// sets it up, for benchmarks that draw it frame by frame.

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "engine/Engine.hpp"
#include "engine/os/PosixFiles.hpp"
#include "engine/sdl/SdlPlatform.hpp"
#include "game/boot.hpp"

namespace bench {

struct RigOptions {
    int width = 1080, height = 1920;
    // "offscreen": the game's --headless (SDL's offscreen video driver and
    // software renderer); "software" or "opengl": a real window (a display
    // is needed) with that SDL render driver; software shows its pixels as
    // on a machine without OpenGL, not through an OpenGL texture.
    std::string renderer = "offscreen";
    // Files put in the data folder before start-up (name, contents).
    std::map<std::string, std::string> files;
    // The C library's allocator set as game/main.cpp sets it; false leaves
    // it as a plain program has it (for builds of the game from before
    // main.cpp set it).
    bool gameAllocator = true;
};

// Sets the allocator as game/main.cpp does.
void useGameAllocator();

class Rig {
public:
    explicit Rig(const RigOptions& opt);
    ~Rig();

    bool ok() const { return ok_; }
    const std::string& error() const { return error_; }
    std::string rendererName() const;

    // Runs automation script lines on the virtual clock, drawing no frame.
    void script(const std::string& text);
    // Runs one frame at the next 30 fps step.
    void frame();
    // The current frame, drawn and shown.
    void draw();

    double contentWidth() const { return session_->display.area.width; }
    double contentHeight() const { return session_->display.area.height; }
    engine::Handle named(const std::string& name) const;

    engine::Engine eng;
    engine::SdlPlatform platform{&eng.log};

private:
    bool ok_ = false;
    std::string error_;
    std::filesystem::path dataDir_;
    engine::PosixFileSystem files_;
    std::unique_ptr<kavessa::Session> session_;
};

// The script from the title screen to the success screen about 1200 ms
// after it was entered, on content of height h.
std::string toPeakScript(int h);

// "software" where there is a display, "offscreen" where there is none.
std::string defaultRenderer();

// The built game's asset folder.
std::string assetDir();

}  // namespace bench
