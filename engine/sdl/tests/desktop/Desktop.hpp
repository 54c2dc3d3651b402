#pragma once
// What the desktop tests stand on: a virtual X server with a window manager
// of their own, the X tools that read windows and send keys, and a fixture
// that opens the game's window in this process on the desktop loop.

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/os/PosixFiles.hpp"
#include "engine/sdl/SdlLoop.hpp"
#include "engine/sdl/SdlPlatform.hpp"
#include "game/boot.hpp"
#include "support/Process.hpp"

unsigned long x11Window(SDL_Window* window);  // x11_window.cpp

namespace desktop {

namespace fs = std::filesystem;
using testing_support::Ended;

constexpr int kDesktopW = 1280, kDesktopH = 800;

// A virtual X server on a display no one else uses, with openbox on it;
// DISPLAY points this process and its children there.
class XDesktop {
public:
    ~XDesktop();
    // A server and its window manager; once more on another display if
    // openbox does not come up (seen on a loaded two-core machine), with
    // what it said kept for the message.
    bool start(std::string& error);
    [[nodiscard]] const std::string& display() const { return display_; }

private:
    bool startOnce(std::string& error);
    void end();
    pid_t server_ = -1, wm_ = -1;
    std::string display_;
    fs::path config_;
};

// Numbers in a line of xprop's, e.g. "_NET_FRAME_EXTENTS(CARDINAL) = 1, 1, 20, 5".
std::vector<long long> numbers(const std::string& s);

// The count a save box file holds, or -1.
int boxValue(const fs::path& file, const std::string& key);

struct Geometry {
    int x = 0, y = 0, w = 0, h = 0;
};
// Where the server has a window, inside its frame, in root coordinates.
Geometry geometry(unsigned long window);

// What the server shows of a window (inside its frame), as 0xRRGGBB.
struct Grab {
    int w = 0, h = 0;
    std::vector<std::uint32_t> px;
    [[nodiscard]] std::uint32_t at(int x, int y) const { return px[static_cast<std::size_t>(y) * w + x]; }
    // The first row or column that is black from end to end, as text.
    [[nodiscard]] std::string blackLine() const;
};
Grab grab(unsigned long window, const fs::path& file);

std::string prop(unsigned long window, const std::string& name, const std::string& format = "");
// The top-level window whose title is exactly title, or 0. (xdotool's
// search does not match SDL's message box: its WM_NAME is of a type it
// does not read.)
unsigned long windowTitled(const std::string& title);
// Whether the server still has the window, whether it is mapped, and what
// the window manager says of it: for the message of a test that waited.
std::string windowState(unsigned long window);

// The game binary's window once it has one, or 0 after 10 s.
unsigned long gameWindow();

std::string joined(const std::vector<std::string>& v);

class Desktop : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Opens the game's window as the desktop entry point does (the dummy
    // sound driver: no sound card needed) and boots the game in it.
    void open(std::optional<std::pair<int, int>> screen = std::nullopt);

    // The desktop loop, for ms of real time.
    // afterTurn, when given, runs after each of the loop's turns.
    void spin(int ms, const std::function<void()>& afterTurn = {});
    // The desktop loop until done() or ms have passed; done() then.
    bool until(const std::function<bool()>& done, int ms = 5000);
    void xdo(const std::string& args);
    // A key pressed as a player does: down, a moment, up.
    void press(const std::string& key);
    // Pressed again and again, for up to 6 s: a button that slides in.
    void pressUntil(const std::string& key, const std::function<bool()>& done);
    // A key for the game binary, pressed every 200 ms until the save box file
    // holds want (a key during a fade does nothing), for up to 10 s; what
    // the file holds then.
    int pressUntilSaved(const std::string& key, const fs::path& file, const std::string& box, int want);
    // The game binary closed by the window manager and waited for, up to
    // 30 s; on failure the message says what the window and the process
    // were doing, and the game is ended.
    void closeAndExpectExit(pid_t& game, unsigned long window, const fs::path& console);

    // KAVESSA_DESKTOP_SHOTS=DIR keeps the whole screen at this moment as
    // DIR/TEST-name.xwd, to look at.
    void look(const std::string& name);

    [[nodiscard]] const std::string& scene() const { return eng.scenes.current(); }
    [[nodiscard]] bool on(const std::string& name) const { return scene() == name && !eng.scenes.changing(); }
    kavessa::GameState& state() { return session->game().state; }
    // The wrong answer's panel is over the question.
    bool shaded() { return eng.stage.find(session->game().question.shade) != nullptr; }
    [[nodiscard]] std::pair<int, int> windowSize() const;
    // The frame as drawn, row by row.
    std::vector<std::uint32_t> drawn();
    // The name of SDL's renderer the window draws with ("opengl", ...).
    [[nodiscard]] std::string rendererName() const;
    // The same stage drawn now with SDL's plain calls (no layer, no
    // shortcuts) gives game, pixel for pixel.
    void expectAsSdlDraws(const std::vector<std::uint32_t>& game, const std::string& when = "");
    // Start, then question 1 on show.
    void toQuestion1();
    static std::string digit(int answer, bool keypad = false) { return (keypad ? "KP_" : "") + std::to_string(answer); }

    XDesktop xserver;
    fs::path dir;
    engine::Engine eng;
    engine::PosixFileSystem files;
    std::unique_ptr<engine::SdlPlatform> sdl;
    std::unique_ptr<kavessa::Session> session;
    std::unique_ptr<engine::SdlLoop> loop;
    unsigned long window = 0;
};

}  // namespace desktop
