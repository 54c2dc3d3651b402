/*
 * Gives tests a virtual X desktop of their own, Xvfb managed by openbox, and drives the game on it
 * with real key presses from xdotool. The server must be up and DISPLAY set before a window opens,
 * so SetUp starts it and open() then boots the game in this process. That game moves only while
 * spin() pumps and turns its loop, so the waiting and pressing helpers go through spin(). The
 * helpers that take a process or poll a saved file serve a game running as its own process, which
 * draws by itself. What happened is read back with xprop, xwininfo and xwd, or from the renderer's
 * pixels.
 */
#include "Desktop.hpp"

#include <SDL.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <regex>
#include <sstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "game/start.hpp"
#include "support/XServer.hpp"

namespace desktop {

using testing_support::sh;

XDesktop::~XDesktop() { end(); }

// Runs after each failed attempt as well as from the destructor. Clearing config_ keeps a second
// call from removing a folder again.
void XDesktop::end() {
    testing_support::stop(wm_);
    testing_support::stop(server_);
    std::error_code ec;
    if (!config_.empty()) fs::remove_all(config_, ec);
    config_.clear();
}

// Each failed attempt is torn down before the next, so a retry gets a new server and a new
// settings folder. Openbox failures append to the error, so the logs of several attempts add up; a
// failure of Xvfb replaces the text.
bool XDesktop::start(std::string& error) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (startOnce(error)) return true;
        end();
    }
    return false;
}

bool XDesktop::startOnce(std::string& error) {
    const auto x = testing_support::startXvfb(std::to_string(kDesktopW) + "x" + std::to_string(kDesktopH) + "x24");
    if (!x) {
        error = "Xvfb did not start";
        return false;
    }
    server_ = x->pid;
    display_ = x->display;
    // Set for this whole process: SDL and the tools run through sh() find the server by it.
    setenv("DISPLAY", display_.c_str(), 1);
    // The window manager's own defaults, not the user's settings.
    config_ = fs::temp_directory_path() / ("kavessa-openbox-" + std::to_string(std::random_device{}()));
    fs::create_directories(config_);
    wm_ = testing_support::spawn({"openbox"}, {{"XDG_CONFIG_HOME", config_.string()}},
                                 (config_ / "openbox.log").string());
    // Openbox takes the screen first and lays out the desktop after; a
    // window mapped in between is never managed (and SDL waits for it
    // for ever). The work area comes last, and SDL reads it too.
    for (int i = 0; i < 500; ++i) {
        // Both properties must be there in one reading. 500 tries with 10 ms between them give
        // openbox at least 5 s.
        const std::string root = sh("xprop -root _NET_WORKAREA _NET_CLIENT_LIST 2>/dev/null");
        if (root.find("_NET_WORKAREA(CARDINAL)") != std::string::npos &&
            root.find("_NET_CLIENT_LIST(WINDOW)") != std::string::npos) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    int st = 0;
    const bool ended = waitpid(wm_, &st, WNOHANG) == wm_;
    // waitpid has reaped it, so the number may soon belong to another process; forgetting it keeps
    // end() from stopping that one.
    if (ended) wm_ = -1;
    std::ifstream log(config_ / "openbox.log");
    error += "openbox did not start on " + display_ + (ended ? " (it ended)" : " (it runs on)") + "; its log:\n" +
             std::string(std::istreambuf_iterator<char>(log), {}) + "\n";
    return false;
}

// Reads the values after the '=' of a property line: "NAME = 0, 0, 1280, 700" gives {0, 0, 1280,
// 700}. Text without '=' is read from its start, and empty text gives an empty list. The items
// must be decimal, as std::stoll throws on one that does not begin with a number.
std::vector<long long> numbers(const std::string& s) {
    std::vector<long long> out;
    const auto eq = s.find('=');
    std::istringstream in(eq == std::string::npos ? s : s.substr(eq + 1));
    std::string item;
    while (std::getline(in, item, ',')) out.push_back(std::stoll(item));
    return out;
}

// A file that is absent, half written or not JSON gives -1, as does a key that is missing or no
// integer, so this can be polled while the game is still saving.
int boxValue(const fs::path& file, const std::string& key) {
    std::ifstream in(file);
    const auto j = nlohmann::json::parse(in, nullptr, false);
    return j.is_object() && j.contains(key) && j[key].is_number_integer() ? j[key].get<int>() : -1;
}

// The position is that of the window's inside on the root, without the frame. A field that is not
// found gives -1, which a position partly off the screen can also be.
Geometry geometry(unsigned long window) {
    const std::string info = sh("xwininfo -id " + std::to_string(window));
    auto field = [&](const std::string& name) {
        std::smatch m;
        return std::regex_search(info, m, std::regex(name + ":\\s+(-?\\d+)")) ? std::stoi(m[1]) : -1;
    };
    return {field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Width"), field("Height")};
}

// Rows are tried before columns, and the first one black from end to end is named. An empty grab
// also gives an empty string, so its size has to be checked apart from this.
std::string Grab::blackLine() const {
    for (int y = 0; y < h; ++y) {
        int x = 0;
        while (x < w && at(x, y) == 0) ++x;
        if (x == w) return "row " + std::to_string(y);
    }
    for (int x = 0; x < w; ++x) {
        int y = 0;
        while (y < h && at(x, y) == 0) ++y;
        if (y == h) return "column " + std::to_string(x);
    }
    return {};
}

// Read from xwd's dump: a header of big-endian words, a colour map, then rows.
Grab grab(unsigned long window, const fs::path& file) {
    Grab g;
    sh("xwd -silent -id " + std::to_string(window) + " -out '" + file.string() + "'");
    std::ifstream in(file, std::ios::binary);
    const std::string d((std::istreambuf_iterator<char>(in)), {});
    // The fixed part of the header is 25 words, 100 bytes; with less, word() would read past the
    // end. Failures here return a grab of size 0 by 0.
    if (d.size() < 100) return g;
    auto word = [&](std::size_t i) {
        const auto* b = reinterpret_cast<const unsigned char*>(d.data() + i * 4);
        return (std::uint32_t{b[0]} << 24) | (std::uint32_t{b[1]} << 16) | (std::uint32_t{b[2]} << 8) | b[3];
    };
    const std::uint32_t headerSize = word(0), w = word(4), h = word(5), lsbFirst = word(7) == 0;
    const std::uint32_t bytesPerPixel = word(11) / 8, bytesPerLine = word(12), colours = word(19);
    // The header size counts the window's name stored behind the fixed part, and a colour map
    // entry takes 12 bytes: 256 colours put the pixels 3072 bytes after the header.
    const std::size_t start = headerSize + std::size_t{colours} * 12;
    // A dump cut short is refused here, before the loops index into it by width and height.
    if (bytesPerPixel < 3 || bytesPerPixel > 4 || d.size() < start + std::size_t{bytesPerLine} * h) return g;
    g.w = static_cast<int>(w);
    g.h = static_cast<int>(h);
    for (std::uint32_t y = 0; y < h; ++y) {
        for (std::uint32_t x = 0; x < w; ++x) {
            const auto* b =
                reinterpret_cast<const unsigned char*>(d.data() + start + y * bytesPerLine + x * bytesPerPixel);
            std::uint32_t v = 0;
            for (std::uint32_t k = 0; k < bytesPerPixel; ++k) {
                // The bytes 33 22 11 00 (hex) with the low byte first make 0x112233; with the high
                // byte first the same pixel is stored as 00 11 22 33.
                v |= std::uint32_t{b[k]} << (8 * (lsbFirst ? k : bytesPerPixel - 1 - k));
            }
            // The fourth byte of a 32-bit pixel is no colour; with it dropped, black is exactly 0,
            // as blackLine() needs.
            g.px.push_back(v & 0xffffff);
        }
    }
    return g;
}

// With a format, xprop prints all the values after an '=', the form numbers() reads; without one
// it uses its own layout for the property.
std::string prop(unsigned long window, const std::string& name, const std::string& format) {
    const std::string f = format.empty() ? "" : " -f " + name + " " + format + " '=$0+\\n'";
    return sh("xprop -id " + std::to_string(window) + " -notype" + f + " " + name);
}

// Searches the windows openbox manages; 0 when none matches.
unsigned long windowTitled(const std::string& title) {
    const std::string list = sh("xprop -root _NET_CLIENT_LIST 2>/dev/null");
    const auto hash = list.find('#');
    if (hash == std::string::npos) return 0;
    std::istringstream ids(list.substr(hash + 1));
    std::string id;
    while (std::getline(ids, id, ',')) {
        // The ids are listed in hexadecimal with 0x in front, which base 16 accepts.
        const unsigned long w = std::stoul(id, nullptr, 16);
        // Both quotes are part of the search, so "Game" does not match a window titled "Game 2".
        if (prop(w, "_NET_WM_NAME").find("= \"" + title + "\"") != std::string::npos) return w;
    }
    return 0;
}

// Text for a failure message. If xwininfo reports no map state, its whole output stays in, so an
// error such as a window already gone is shown.
std::string windowState(unsigned long window) {
    const std::string id = std::to_string(window);
    std::string info = sh("xwininfo -id " + id + " 2>&1");
    std::smatch m;
    if (std::regex_search(info, m, std::regex("Map State:\\s*(\\w+)"))) info = "map state " + m[1].str();
    return "window " + id + ": " + info + "\n" +
           sh("xprop -id " + id + " -notype WM_STATE _NET_WM_STATE 2>&1 | head -n 4") +
           "focused: " + sh("xdotool getwindowfocus 2>&1") + "active: " + sh("xdotool getactivewindow 2>&1");
}

// Waits up to 10 s for a window of that class to appear, takes the first id printed, and gives 0
// if there is none.
unsigned long gameWindow() {
    const std::string found = sh("timeout 10 xdotool search --sync --classname '^kavessa-trivia$' 2>/dev/null");
    return found.empty() ? 0 : std::stoul(found.substr(0, found.find('\n')));
}

std::string joined(const std::vector<std::string>& v) {
    std::string out;
    for (const auto& s : v) out += s + "\n";
    return out;
}

void Desktop::SetUp() {
    using testing_support::have;
    // Without Xvfb the test is skipped, but with it a missing tool is a failure: a half-installed
    // set would otherwise go unnoticed.
    if (!have("Xvfb")) GTEST_SKIP() << "Xvfb is not installed (scripts/deps.sh --test installs it)";
    for (const char* tool : {"openbox", "xdotool", "xprop", "xwininfo", "xwd"}) {
        ASSERT_TRUE(have(tool)) << tool << " is not installed: scripts/deps.sh --test installs it";
    }
    std::string error;
    ASSERT_TRUE(xserver.start(error)) << error;
    dir = fs::temp_directory_path() / ("kavessa-desktop-" + std::to_string(std::random_device{}()));
    fs::create_directories(dir / "data");
}

void Desktop::TearDown() {
    // The loop was built on the window, renderer and audio that sdl owns, and the session on its
    // platform, so both go before it.
    loop.reset();
    session.reset();
    sdl.reset();
    std::error_code ec;
    fs::remove_all(dir, ec);
}

// A failed assertion or the skip leaves only this function, with loop still null, so the caller
// has to look at the test's state before it spins.
void Desktop::open(std::optional<std::pair<int, int>> screen) {
    // SDL reads both variables when it starts, so they are set before the platform opens.
    setenv("SDL_VIDEODRIVER", "x11", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    eng.log.setConsoleSink([](const std::string&) {});
    sdl = std::make_unique<engine::SdlPlatform>(&eng.log);
    std::string error;
    ASSERT_TRUE(sdl->open(kavessa::identity(), {screen, false, ""}, error)) << error;
    if (!fs::exists(sdl->assetDir() + "/icon.png")) GTEST_SKIP() << "no built assets beside the test";
    sdl->openAudio(eng.log, true);
    engine::Platform p = sdl->platform();
    p.files = &files;
    p.dataDir = (dir / "data").string();
    session = kavessa::boot(eng, p, {11});
    loop = std::make_unique<engine::SdlLoop>(eng, sdl->window(), sdl->renderer(), sdl->audio());
    window = x11Window(sdl->window().native());
    ASSERT_NE(window, 0u) << "not an X11 window";
    // The new window's first events are handled before it is activated; the turns after that let
    // the game see the focus it needs for keys.
    spin(100);
    xdo("windowactivate --sync " + std::to_string(window));
    spin(100);
}

// Runs at least one turn, even for 0 ms.
void Desktop::spin(int ms, const std::function<void()>& afterTurn) {
    const Uint64 end = SDL_GetTicks64() + static_cast<Uint64>(ms);
    do {
        loop->pump();
        loop->turn();
        if (afterTurn) afterTurn();
        // Sleeps up to 5 ms but wakes for an event. Given nullptr, SDL leaves the event in the
        // queue for the next pump().
        SDL_WaitEventTimeout(nullptr, 5);
    } while (SDL_GetTicks64() < end);
}

bool Desktop::until(const std::function<bool()>& done, int ms) {
    const Uint64 end = SDL_GetTicks64() + static_cast<Uint64>(ms);
    while (!done() && SDL_GetTicks64() < end) spin(10);
    // Asked once more, so a condition met during the last spin still counts; done() must therefore
    // bear repeated calls.
    return done();
}

void Desktop::xdo(const std::string& args) {
    int status = 0;
    const std::string out = sh("xdotool " + args + " 2>&1", &status);
    ASSERT_EQ(status, 0) << "xdotool " << args << ": " << out;
}

// The loop runs between down and up, so the game has turns with the key held instead of finding
// both events in one pump.
void Desktop::press(const std::string& key) {
    xdo("keydown " + key);
    spin(60);
    xdo("keyup " + key);
    spin(60);
}

// For a key that may arrive too early to count. A press takes at least 120 ms, so there are at
// most about 50 in the 6 s. The caller checks the outcome itself.
void Desktop::pressUntil(const std::string& key, const std::function<bool()>& done) {
    const Uint64 end = SDL_GetTicks64() + 6000;
    while (!done() && SDL_GetTicks64() < end) press(key);
}

// For a game in its own process, so it sleeps instead of spinning. The key is sent on polls 0, 20,
// 40 and so on, at least 200 ms apart, which leaves the game time to save before the next press.
// Nothing is pressed if the value is there already; the last value read is returned.
int Desktop::pressUntilSaved(const std::string& key, const fs::path& file, const std::string& box, int want) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    int v = boxValue(file, box);
    for (int i = 0; v != want && std::chrono::steady_clock::now() < end; ++i) {
        if (i % 20 == 0) xdo("key " + key);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        v = boxValue(file, box);
    }
    return v;
}

void Desktop::closeAndExpectExit(pid_t& game, unsigned long gameWindow, const fs::path& console) {
    // Not asserted: a game that is gone already must still be reaped below.
    sh("xdotool windowactivate --sync " + std::to_string(gameWindow) + " key alt+F4 2>&1");
    const Ended ended = testing_support::reap(game, 30000);
    std::string seen;
    if (ended.kind == Ended::Running) {
        // Gathered while the game still runs, since stopping it would take the window and threads
        // with it.
        seen = "30 s after Alt+F4:\n" + windowState(gameWindow) + "the game's threads:\n" +
               testing_support::processState(game);
        testing_support::stop(game);
    }
    // The process is gone either way; the caller's copy must not be stopped or waited for again.
    game = -1;
    std::ifstream in(console);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_TRUE(ended.exited(0)) << "the game ends when its window is closed; it " << ended.text() << "\n"
                                 << seen << "it said:\n"
                                 << text;
}

// Does nothing unless KAVESSA_DESKTOP_SHOTS names a folder; then the whole screen is saved there,
// frame included.
void Desktop::look(const std::string& name) {
    const char* shots = std::getenv("KAVESSA_DESKTOP_SHOTS");
    if (!shots) return;
    if (loop) {
        spin(100);
    } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the game binary draws on its own
    }
    std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    // A slash would be taken for a folder in the path.
    for (char& c : test) c = c == '/' ? '-' : c;  // a parameterised test's
    sh("xwd -root -silent -out '" + (fs::path(shots) / (test + "-" + name + ".xwd")).string() + "'");
}

std::pair<int, int> Desktop::windowSize() const {
    int w, h;
    SDL_GetWindowSize(sdl->window().native(), &w, &h);
    return {w, h};
}

// The pixels are read before present(), as SDL does not promise what the back buffer holds after
// it.
std::vector<std::uint32_t> Desktop::drawn() {
    sdl->renderer().render(eng.stage);
    auto px = sdl->renderer().readPixels();
    sdl->renderer().present();
    return px;
}

std::string Desktop::rendererName() const {
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(sdl->renderer().native(), &info);
    return info.name ? info.name : "";
}

// Draws the same stage again with the layer cache and the shortcuts off and compares pixel by
// pixel. No turn may run between taking the game's picture and this call, or the stage itself
// could differ.
void Desktop::expectAsSdlDraws(const std::vector<std::uint32_t>& game, const std::string& when) {
    auto& r = sdl->renderer();
    r.setLayerCache(false);
    r.setShortcuts(false);
    const std::vector<std::uint32_t> plain = drawn();
    // Both are on again before the first assertion, which could return early and leave them off.
    r.setLayerCache(true);
    r.setShortcuts(true);
    ASSERT_FALSE(plain.empty());
    ASSERT_EQ(game.size(), plain.size());
    std::size_t differ = 0;
    for (std::size_t i = 0; i < game.size(); ++i) differ += game[i] != plain[i];
    EXPECT_EQ(differ, 0u) << "pixels differ " << when;
}

void Desktop::toQuestion1() {
    press("Return");
    ASSERT_TRUE(until([&] { return on("ques1"); })) << scene();
}

}  // namespace desktop
