// The game's window on a real X server with a window manager (Xvfb and
// openbox), played with real key presses and mouse clicks (xdotool, through
// the server's XTEST extension). Each test starts its own server. The game
// runs in this process on the desktop loop, SdlLoop, so the tests can see
// its scenes, its clock and the mixer; the last one plays the game binary
// itself and sees only what it leaves on disk and on the screen.

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_mixer.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <regex>
#include <sstream>
#include <thread>
#include <utility>

#include <nlohmann/json.hpp>

#include "engine/os/PosixFiles.hpp"
#include "engine/sdl/SdlLoop.hpp"
#include "engine/sdl/SdlPlatform.hpp"
#include "game/boot.hpp"
#include "game/data/QuestionBank.hpp"
#include "game/next/EndDialog.hpp"
#include "game/questions/Reward.hpp"
#include "game/start.hpp"

unsigned long x11Window(SDL_Window* window);  // x11_window.cpp

namespace {

namespace fs = std::filesystem;

constexpr int kDesktopW = 1280, kDesktopH = 800;
constexpr int kCheerChannel = kavessa::kCheerChannel;

bool have(const std::string& tool) { return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0; }

// What a command prints, and how it ended.
std::string sh(const std::string& cmd, int* status = nullptr) {
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    const int st = pclose(p);
    if (status) *status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return out;
}

// Starts a program with its output thrown away; env is set in it alone.
pid_t spawn(std::vector<std::string> args, const std::vector<std::pair<std::string, std::string>>& env = {},
            const std::string& log = "/dev/null") {
    const pid_t pid = fork();
    if (pid != 0) return pid;
    const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out >= 0) {
        dup2(out, 1);
        dup2(out, 2);
    }
    for (const auto& [k, v] : env) setenv(k.c_str(), v.c_str(), 1);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
}

// Waits for a child to end, at most ms; its exit status, or -1.
int reap(pid_t pid, int ms) {
    for (int waited = 0; waited <= ms; waited += 10) {
        int st = 0;
        if (waitpid(pid, &st, WNOHANG) == pid) return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return -1;
}

void stop(pid_t& pid) {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    if (reap(pid, 3000) == -1 && waitpid(pid, nullptr, WNOHANG) == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    pid = -1;
}

// A virtual X server on a display no one else uses, with openbox on it;
// DISPLAY points this process and its children there.
class XDesktop {
public:
    ~XDesktop() {
        stop(wm_);
        stop(server_);
        std::error_code ec;
        if (!config_.empty()) fs::remove_all(config_, ec);
    }

    // A server and its window manager; once more on another display if
    // openbox does not come up (seen on a loaded two-core machine), with
    // what it said kept for the message.
    bool start(std::string& error) {
        for (int attempt = 0; attempt < 3; ++attempt) {
            if (startOnce(error)) return true;
            stop(wm_);
            stop(server_);
            std::error_code ec;
            fs::remove_all(config_, ec);
            config_.clear();
        }
        return false;
    }

    [[nodiscard]] const std::string& display() const { return display_; }

private:
    bool startOnce(std::string& error) {
        // A display of its own, picked at random far above those a desktop
        // and xvfb-run take: -displayfd alone takes the lowest free one,
        // which a machine running other X tests hands out to them too.
        std::mt19937 pick{std::random_device{}()};
        std::string number;
        for (int attempt = 0; attempt < 20 && number.empty(); ++attempt) {
            number = startServer(static_cast<int>(std::uniform_int_distribution<>(1000, 29999)(pick)));
        }
        if (number.empty()) {
            error = "Xvfb did not start";
            return false;
        }
        display_ = ":" + number;
        setenv("DISPLAY", display_.c_str(), 1);
        // The window manager's own defaults, not the user's settings.
        config_ = fs::temp_directory_path() / ("kavessa-openbox-" + std::to_string(std::random_device{}()));
        fs::create_directories(config_);
        wm_ = spawn({"openbox"}, {{"XDG_CONFIG_HOME", config_.string()}}, (config_ / "openbox.log").string());
        // Openbox takes the screen first and lays out the desktop after; a
        // window mapped in between is never managed (and SDL waits for it
        // for ever). The work area comes last, and SDL reads it too.
        for (int i = 0; i < 500; ++i) {
            const std::string root = sh("xprop -root _NET_WORKAREA _NET_CLIENT_LIST 2>/dev/null");
            if (root.find("_NET_WORKAREA(CARDINAL)") != std::string::npos &&
                root.find("_NET_CLIENT_LIST(WINDOW)") != std::string::npos) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        int st = 0;
        const bool ended = waitpid(wm_, &st, WNOHANG) == wm_;
        if (ended) wm_ = -1;
        std::ifstream log(config_ / "openbox.log");
        error += "openbox did not start on " + display_ + (ended ? " (it ended)" : " (it runs on)") + "; its log:\n" +
                 std::string(std::istreambuf_iterator<char>(log), {}) + "\n";
        return false;
    }

    // Xvfb on display n; the number once it is ready, empty if that
    // display is taken.
    std::string startServer(int n) {
        int fds[2];
        if (pipe(fds) != 0) return {};
        server_ = spawn({"Xvfb", ":" + std::to_string(n), "-displayfd", std::to_string(fds[1]), "-screen", "0",
                         std::to_string(kDesktopW) + "x" + std::to_string(kDesktopH) + "x24", "-nolisten", "tcp"});
        close(fds[1]);
        std::string got;
        pollfd pfd{fds[0], POLLIN, 0};
        while (got.find('\n') == std::string::npos && poll(&pfd, 1, 10000) > 0) {
            char c[16];
            const ssize_t r = read(fds[0], c, sizeof c);
            if (r <= 0) break;
            got.append(c, static_cast<std::size_t>(r));
        }
        close(fds[0]);
        if (got.find('\n') == std::string::npos) {
            stop(server_);
            return {};
        }
        return got.substr(0, got.find('\n'));
    }

    pid_t server_ = -1, wm_ = -1;
    std::string display_;
    fs::path config_;
};

// Numbers in a line of xprop's, e.g. "_NET_FRAME_EXTENTS(CARDINAL) = 1, 1, 20, 5".
std::vector<long long> numbers(const std::string& s) {
    std::vector<long long> out;
    const auto eq = s.find('=');
    std::istringstream in(eq == std::string::npos ? s : s.substr(eq + 1));
    std::string item;
    while (std::getline(in, item, ',')) out.push_back(std::stoll(item));
    return out;
}

// The count a save box file holds, or -1.
int boxValue(const fs::path& file, const std::string& key) {
    std::ifstream in(file);
    const auto j = nlohmann::json::parse(in, nullptr, false);
    return j.is_object() && j.contains(key) && j[key].is_number_integer() ? j[key].get<int>() : -1;
}

// The count a save box file holds once it is want, waiting up to 3 s for
// the save; what it holds then otherwise.
int boxValueOnce(const fs::path& file, const std::string& key, int want) {
    int v = boxValue(file, key);
    for (int i = 0; i < 300 && v != want; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        v = boxValue(file, key);
    }
    return v;
}

struct Geometry {
    int x = 0, y = 0, w = 0, h = 0;
};

// Where the server has a window, inside its frame, in root coordinates.
Geometry geometry(unsigned long window) {
    const std::string info = sh("xwininfo -id " + std::to_string(window));
    auto field = [&](const std::string& name) {
        std::smatch m;
        return std::regex_search(info, m, std::regex(name + ":\\s+(-?\\d+)")) ? std::stoi(m[1]) : -1;
    };
    return {field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Width"), field("Height")};
}

// What the server shows of a window (inside its frame), as 0xRRGGBB, read
// from xwd's dump: a header of big-endian words, a colour map, then rows.
struct Grab {
    int w = 0, h = 0;
    std::vector<std::uint32_t> px;
    [[nodiscard]] std::uint32_t at(int x, int y) const { return px[static_cast<std::size_t>(y) * w + x]; }
    // The first row or column that is black from end to end, as text.
    [[nodiscard]] std::string blackLine() const {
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
};

Grab grab(unsigned long window, const fs::path& file) {
    Grab g;
    sh("xwd -silent -id " + std::to_string(window) + " -out '" + file.string() + "'");
    std::ifstream in(file, std::ios::binary);
    const std::string d((std::istreambuf_iterator<char>(in)), {});
    if (d.size() < 100) return g;
    auto word = [&](std::size_t i) {
        const auto* b = reinterpret_cast<const unsigned char*>(d.data() + i * 4);
        return (std::uint32_t{b[0]} << 24) | (std::uint32_t{b[1]} << 16) | (std::uint32_t{b[2]} << 8) | b[3];
    };
    const std::uint32_t headerSize = word(0), w = word(4), h = word(5), lsbFirst = word(7) == 0;
    const std::uint32_t bytesPerPixel = word(11) / 8, bytesPerLine = word(12), colours = word(19);
    const std::size_t start = headerSize + std::size_t{colours} * 12;
    if (bytesPerPixel < 3 || bytesPerPixel > 4 || d.size() < start + std::size_t{bytesPerLine} * h) return g;
    g.w = static_cast<int>(w);
    g.h = static_cast<int>(h);
    for (std::uint32_t y = 0; y < h; ++y) {
        for (std::uint32_t x = 0; x < w; ++x) {
            const auto* b =
                reinterpret_cast<const unsigned char*>(d.data() + start + y * bytesPerLine + x * bytesPerPixel);
            std::uint32_t v = 0;
            for (std::uint32_t k = 0; k < bytesPerPixel; ++k) {
                v |= std::uint32_t{b[k]} << (8 * (lsbFirst ? k : bytesPerPixel - 1 - k));
            }
            g.px.push_back(v & 0xffffff);
        }
    }
    return g;
}

std::string prop(unsigned long window, const std::string& name, const std::string& format = "") {
    const std::string f = format.empty() ? "" : " -f " + name + " " + format + " '=$0+\\n'";
    return sh("xprop -id " + std::to_string(window) + " -notype" + f + " " + name);
}

// The top-level window whose title is exactly title, or 0. (xdotool's
// search does not match SDL's message box: its WM_NAME is of a type it
// does not read.)
unsigned long windowTitled(const std::string& title) {
    const std::string list = sh("xprop -root _NET_CLIENT_LIST 2>/dev/null");
    const auto hash = list.find('#');
    if (hash == std::string::npos) return 0;
    std::istringstream ids(list.substr(hash + 1));
    std::string id;
    while (std::getline(ids, id, ',')) {
        const unsigned long w = std::stoul(id, nullptr, 16);
        if (prop(w, "_NET_WM_NAME").find("= \"" + title + "\"") != std::string::npos) return w;
    }
    return 0;
}

// The children of parent that ended and were not reaped: "pid (name)".
std::vector<std::string> zombiesOf(pid_t parent) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator("/proc")) {
        std::ifstream in(e.path() / "stat");
        std::string stat;
        if (!std::getline(in, stat)) continue;
        // pid (name) state ppid ...; the name may hold spaces and brackets.
        const auto close = stat.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream rest(stat.substr(close + 1));
        std::string state;
        pid_t ppid = 0;
        rest >> state >> ppid;
        if (ppid == parent && state == "Z") out.push_back(stat.substr(0, close + 1));
    }
    return out;
}

std::string joined(const std::vector<std::string>& v) {
    std::string out;
    for (const auto& s : v) out += s + "\n";
    return out;
}

class Desktop : public ::testing::Test {
protected:
    void SetUp() override {
        if (!have("Xvfb")) GTEST_SKIP() << "Xvfb is not installed (scripts/deps.sh --test installs it)";
        for (const char* tool : {"openbox", "xdotool", "xprop", "xwininfo", "xwd"}) {
            ASSERT_TRUE(have(tool)) << tool << " is not installed: scripts/deps.sh --test installs it";
        }
        std::string error;
        ASSERT_TRUE(xserver.start(error)) << error;
        dir = fs::temp_directory_path() / ("kavessa-desktop-" + std::to_string(std::random_device{}()));
        fs::create_directories(dir / "data");
    }
    void TearDown() override {
        loop.reset();
        session.reset();
        sdl.reset();
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    // Opens the game's window as the desktop entry point does (the dummy
    // sound driver: no sound card needed) and boots the game in it.
    void open(std::optional<std::pair<int, int>> screen = std::nullopt) {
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
        spin(100);
        xdo("windowactivate --sync " + std::to_string(window));
        spin(100);
    }

    // The desktop loop, for ms of real time.
    void spin(int ms) {
        const Uint64 end = SDL_GetTicks64() + static_cast<Uint64>(ms);
        do {
            loop->pump();
            loop->turn();
            SDL_WaitEventTimeout(nullptr, 5);
        } while (SDL_GetTicks64() < end);
    }
    // The desktop loop until done() or ms have passed; done() then.
    bool until(const std::function<bool()>& done, int ms = 5000) {
        const Uint64 end = SDL_GetTicks64() + static_cast<Uint64>(ms);
        while (!done() && SDL_GetTicks64() < end) spin(10);
        return done();
    }
    void xdo(const std::string& args) {
        int status = 0;
        const std::string out = sh("xdotool " + args + " 2>&1", &status);
        ASSERT_EQ(status, 0) << "xdotool " << args << ": " << out;
    }
    // A key pressed as a player does: down, a moment, up.
    void press(const std::string& key) {
        xdo("keydown " + key);
        spin(60);
        xdo("keyup " + key);
        spin(60);
    }
    // Pressed again and again, for up to 6 s: a button that slides in.
    void pressUntil(const std::string& key, const std::function<bool()>& done) {
        const Uint64 end = SDL_GetTicks64() + 6000;
        while (!done() && SDL_GetTicks64() < end) press(key);
    }

    // KAVESSA_DESKTOP_SHOTS=DIR keeps the whole screen at this moment as
    // DIR/TEST-name.xwd, to look at.
    void look(const std::string& name) {
        const char* shots = std::getenv("KAVESSA_DESKTOP_SHOTS");
        if (!shots) return;
        if (loop) {
            spin(100);
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the game binary draws on its own
        }
        std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        for (char& c : test) c = c == '/' ? '-' : c;  // a parameterised test's
        sh("xwd -root -silent -out '" + (fs::path(shots) / (test + "-" + name + ".xwd")).string() + "'");
    }

    [[nodiscard]] const std::string& scene() const { return eng.scenes.current(); }
    [[nodiscard]] bool on(const std::string& name) const { return scene() == name && !eng.scenes.changing(); }
    kavessa::GameState& state() { return session->game().state; }
    // The wrong answer's panel is over the question.
    bool shaded() { return eng.stage.find(session->game().question.shade) != nullptr; }
    [[nodiscard]] std::pair<int, int> windowSize() const {
        int w, h;
        SDL_GetWindowSize(sdl->window().native(), &w, &h);
        return {w, h};
    }
    // The frame as drawn, row by row.
    std::vector<std::uint32_t> drawn() {
        sdl->renderer().render(eng.stage);
        auto px = sdl->renderer().readPixels();
        sdl->renderer().present();
        return px;
    }
    // Start, then question 1 on show.
    void toQuestion1() {
        press("Return");
        ASSERT_TRUE(until([&] { return on("ques1"); })) << scene();
    }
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

}  // namespace

TEST_F(Desktop, TheWindowHasItsIconClassTitleAndASmallestReadableSize) {
    open();
    EXPECT_NE(prop(window, "WM_CLASS").find("\"kavessa-trivia\", \"kavessa-trivia\""), std::string::npos)
        << "the menu entry's StartupWMClass";
    EXPECT_NE(prop(window, "_NET_WM_NAME").find("\"Kavessa Trivia\""), std::string::npos);

    // The icon the window manager shows is the game's own, pixel for pixel.
    const std::vector<long long> icon = numbers(prop(window, "_NET_WM_ICON", "32c"));
    engine::sdl::SurfacePtr png(IMG_Load((sdl->assetDir() + "/icon.png").c_str()));
    ASSERT_TRUE(png);
    engine::sdl::SurfacePtr argb(SDL_ConvertSurfaceFormat(png.get(), SDL_PIXELFORMAT_ARGB8888, 0));
    ASSERT_GE(icon.size(), 2u);
    ASSERT_EQ(icon[0], argb->w);
    ASSERT_EQ(icon[1], argb->h);
    ASSERT_EQ(icon.size(), 2u + static_cast<std::size_t>(argb->w) * argb->h);
    std::size_t same = 0;
    for (int y = 0; y < argb->h; ++y) {
        const auto* row =
            reinterpret_cast<const std::uint32_t*>(static_cast<const Uint8*>(argb->pixels) + y * argb->pitch);
        for (int i = 0; i < argb->w; ++i) same += static_cast<std::uint32_t>(icon[2 + y * argb->w + i]) == row[i];
    }
    EXPECT_EQ(same, static_cast<std::size_t>(argb->w) * argb->h);

    // 0.45 pixels per unit: 360 x 540 for the 800 x 1200 content area.
    EXPECT_NE(prop(window, "WM_NORMAL_HINTS").find("minimum size: 360 by 540"), std::string::npos)
        << prop(window, "WM_NORMAL_HINTS");
    const auto before = windowSize();
    xdo("windowsize " + std::to_string(window) + " 160 120");
    ASSERT_TRUE(until([&] { return windowSize() != before; })) << "the window manager resized nothing";
    spin(200);
    look("smallest");
    EXPECT_EQ(session->display.area, (kavessa::ContentArea{800, 1200})) << "the default window is 2:3";
    EXPECT_EQ(windowSize(), (std::pair{360, 540}));
    const Geometry g = geometry(window);
    EXPECT_EQ(g.w, 360);
    EXPECT_EQ(g.h, 540);
    EXPECT_EQ(sdl->renderer().outputWidth(), 360);
}

TEST_F(Desktop, AScreenTallerThanTheDesktopIsFittedOnItAndLaidOutForTheScreenAsked) {
    open(std::pair{1080, 1920});
    look("fitted");
    const Geometry g = geometry(window);
    const std::vector<long long> frame = numbers(prop(window, "_NET_FRAME_EXTENTS"));  // left, right, top, bottom
    ASSERT_EQ(frame.size(), 4u);
    // The window with its frame lies on the desktop, as tall as it holds.
    EXPECT_GE(g.x - frame[0], 0);
    EXPECT_GE(g.y - frame[2], 0) << "the title bar is on the screen";
    EXPECT_LE(g.x + g.w + frame[1], kDesktopW);
    EXPECT_LE(g.y + g.h + frame[3], kDesktopH);
    EXPECT_GE(g.h + frame[2] + frame[3], kDesktopH - 1);
    // At the screen's shape, to a pixel.
    EXPECT_LE(std::abs(g.w * 1920 - g.h * 1080), 1920) << g.w << "x" << g.h;
    // Laid out for the phone asked for: its content area, its art.
    EXPECT_EQ(session->device.screenWidth, 1080);
    EXPECT_EQ(session->device.screenHeight, 1920);
    EXPECT_EQ(session->display.area, (kavessa::ContentArea{800, 1423}));
    EXPECT_EQ(session->display.imageSuffix, "@2x");
    // On the screen, the picture fills the window: no frame drawn for the
    // size it opened at.
    const Grab shown = grab(window, dir / "fitted.xwd");
    ASSERT_EQ(shown.w, g.w);
    ASSERT_EQ(shown.h, g.h);
    EXPECT_EQ(shown.blackLine(), "") << "black on the screen";
    // Drawn at the window's size, the backdrop to every edge.
    const auto px = drawn();
    const int w = sdl->renderer().outputWidth(), h = sdl->renderer().outputHeight();
    ASSERT_EQ(w, g.w);
    ASSERT_EQ(px.size(), static_cast<std::size_t>(w) * h);
    for (int col : {0, w - 1}) {
        int black = 0;
        for (int y = 0; y < h; ++y) black += px[static_cast<std::size_t>(y) * w + col] == 0xff000000;
        EXPECT_LT(black, h) << "column " << col << " is black";
    }
    // Start is where the picture shows it.
    const Geometry before = geometry(window);
    xdo("mousemove --window " + std::to_string(window) + " " + std::to_string(before.w / 2) + " " +
        std::to_string(before.h * (1423 - 200) / 1423) + " click 1");
    EXPECT_TRUE(until([&] { return on("ques1"); })) << scene();
}

TEST_F(Desktop, F11AndAltEnterToggleFullScreenLetterboxedInBlack) {
    open();
    const auto windowed = windowSize();
    for (const std::string key : {"F11", "alt+Return"}) {
        SCOPED_TRACE(key);
        xdo("key " + key);
        auto whole = [&] { return sdl->window().fullscreen() && windowSize() == std::pair{kDesktopW, kDesktopH}; };
        ASSERT_TRUE(until(whole)) << windowSize().first << "x" << windowSize().second;
        look("full-screen");
        const auto px = drawn();
        ASSERT_EQ(px.size(), static_cast<std::size_t>(kDesktopW) * kDesktopH);
        // 800 x 1200 at 800 / 1200 pixels per unit: 533 wide in the middle.
        auto at = [&](int x, int y) { return px[static_cast<std::size_t>(y) * kDesktopW + x]; };
        for (int y : {0, kDesktopH / 2, kDesktopH - 1}) {
            EXPECT_EQ(at(372, y), 0xff000000u) << "left bar";
            EXPECT_NE(at(kDesktopW / 2, y), 0xff000000u) << "the picture";
            EXPECT_EQ(at(kDesktopW - 372, y), 0xff000000u) << "right bar";
        }
        xdo("key " + key);
        ASSERT_TRUE(until([&] { return !sdl->window().fullscreen() && windowSize() == windowed; }));
        EXPECT_EQ(scene(), "start") << "the toggle pressed no button";
        EXPECT_FALSE(eng.scenes.changing());
    }
}

TEST_F(Desktop, AWholeQuestionAndLifelinesFromTheKeyboard) {
    open();
    toQuestion1();
    const auto& q1 = kavessa::questionRecord(1);
    const int wrong = q1.correctAnswer == 1 ? 2 : 1;
    press(digit(wrong));
    ASSERT_TRUE(until([&] { return shaded(); })) << "the wrong answer's panel";
    press("h");
    EXPECT_TRUE(until([&] { return state().Hints == 9; }));
    EXPECT_FALSE(shaded()) << "a hint gives a second chance";
    press(digit(q1.correctAnswer, true));  // the keypad's digits answer too
    ASSERT_TRUE(until([&] { return on("next"); })) << scene();
    look("success");
    // Next slides in for two seconds; Enter takes it once it is there.
    pressUntil("Return", [&] { return on("ques2"); });
    ASSERT_TRUE(on("ques2")) << scene();
    press("ctrl+s");  // the desktop's, not the game's
    spin(200);
    EXPECT_EQ(state().Skips, 10);
    EXPECT_TRUE(on("ques2"));
    press("s");
    EXPECT_TRUE(until([&] { return scene() == "next"; })) << "a Skip leaves like a right answer";
    EXPECT_EQ(state().Skips, 9);
    EXPECT_EQ(boxValue(dir / "data" / "hints.json", "hints"), 9);
}

// On OpenGL the layer waits for a frame with nothing to draw, then is made
// from the stage as it stands: the frame after draws from it, and comes out
// as SDL's plain calls draw the same stage.
TEST_F(Desktop, OnOpenGLTheLayerMadeOnAnIdleFrameDrawsWhatSdlDraws) {
    open();
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(sdl->renderer().native(), &info);
    if (std::string(info.name) != "opengl") GTEST_SKIP() << "renderer " << info.name << ", not opengl";
    toQuestion1();
    spin(300);
    auto& r = sdl->renderer();
    r.dropLayer();
    r.render(eng.stage);  // nothing to compare with yet
    r.render(eng.stage);  // the same again: a layer is due, and waits
    EXPECT_EQ(r.layeredObjects(), 0u) << "made in a drawn frame";
    r.idle(&eng.stage);
    const std::vector<std::uint32_t> game = drawn();
    EXPECT_GT(r.layeredObjects(), 0u) << "not made on the idle frame";
    r.setLayerCache(false);
    r.setShortcuts(false);
    const std::vector<std::uint32_t> plain = drawn();
    r.setLayerCache(true);
    r.setShortcuts(true);
    ASSERT_FALSE(plain.empty());
    ASSERT_EQ(game.size(), plain.size());
    std::size_t differ = 0;
    for (std::size_t i = 0; i < game.size(); ++i) differ += game[i] != plain[i];
    EXPECT_EQ(differ, 0u) << "pixels differ";
}

TEST_F(Desktop, TheDialogsTakeEnterAndEscape) {
    std::ofstream(dir / "data" / "skips.json") << R"({"skips":0})";
    open();
    toQuestion1();
    auto& reward = *session->game().reward_t;
    press("s");  // a Skip at zero
    ASSERT_TRUE(until([&] { return reward.isOpen(); })) << "the out-of-lifelines dialog";
    press("Escape");
    EXPECT_TRUE(until([&] { return !reward.isOpen(); })) << "Escape is Cancel";
    EXPECT_TRUE(on("ques1"));
    press("s");
    ASSERT_TRUE(until([&] { return reward.isOpen(); }));
    press("Return");
    EXPECT_TRUE(until([&] { return on("start"); })) << "Enter is Play: to the title";
    EXPECT_EQ(state().Skips, 10);
    EXPECT_EQ(boxValue(dir / "data" / "skips.json", "skips"), 10);

    // The end of the game: fifty questions in a row would take minutes, so
    // straight to the last one.
    eng.scenes.gotoScene("ques50");
    ASSERT_TRUE(until([&] { return on("ques50"); }));
    press(digit(kavessa::questionRecord(50).correctAnswer));
    ASSERT_TRUE(until([&] { return on("next"); })) << scene();
    auto& end = *session->game().endDialog;
    pressUntil("Return", [&] { return end.isOpen(); });
    ASSERT_TRUE(end.isOpen()) << "Next opens the end-of-game dialog";
    press("Escape");
    EXPECT_FALSE(end.isOpen()) << "Escape is No";
    EXPECT_TRUE(until([&] { return on("ques1"); })) << scene();
}

TEST_F(Desktop, MinimisedTheSoundPausesAndTheClockStandsStill) {
    open();
    toQuestion1();
    press(digit(kavessa::questionRecord(1).correctAnswer));
    ASSERT_TRUE(until([&] { return scene() == "next" && Mix_Playing(kCheerChannel); })) << "the cheer";

    // Another window taking the keyboard changes nothing.
    SDL_Window* other = SDL_CreateWindow("other", 0, 0, 200, 200, 0);
    ASSERT_NE(other, nullptr) << SDL_GetError();
    xdo("windowactivate --sync " + std::to_string(x11Window(other)));
    ASSERT_TRUE(until([&] { return (SDL_GetWindowFlags(sdl->window().native()) & SDL_WINDOW_INPUT_FOCUS) == 0; }));
    const engine::Ticks unfocused = eng.now();
    spin(300);
    EXPECT_FALSE(loop->paused());
    EXPECT_EQ(Mix_Paused(kCheerChannel), 0);
    EXPECT_GT(engine::ticksToMs(eng.now() - unfocused), 200.0) << "the clock runs on";
    SDL_DestroyWindow(other);

    xdo("windowminimize --sync " + std::to_string(window));
    ASSERT_TRUE(until([&] { return loop->paused(); })) << "minimised";
    EXPECT_EQ(Mix_Paused(kCheerChannel), 1) << "the cheer waits";
    EXPECT_TRUE(Mix_Playing(kCheerChannel));
    const engine::Ticks stopped = eng.now();
    const auto timers = eng.nextTimer();
    spin(1000);
    EXPECT_EQ(eng.now(), stopped) << "the clock stands still";
    EXPECT_EQ(eng.nextTimer(), timers) << "no timer fired";
    EXPECT_EQ(Mix_Paused(kCheerChannel), 1);

    xdo("windowactivate --sync " + std::to_string(window));
    ASSERT_TRUE(until([&] { return !loop->paused(); })) << "shown again";
    EXPECT_EQ(Mix_Paused(kCheerChannel), 0) << "the cheer plays on";
    spin(300);
    const double ran = engine::ticksToMs(eng.now() - stopped);
    EXPECT_GT(ran, 200.0);
    EXPECT_LT(ran, 700.0) << "the second away is not made up for";
}

TEST_F(Desktop, TheGameItselfFittedShowsItsPictureStartsByMouseTakesKeysAndClosesByItsFrame) {
    const fs::path data = dir / "data";
    const pid_t game = spawn({KAVESSA_BINARY, "--screen", "1080x1920", "--data-dir", data.string()},
                             {{"SDL_AUDIODRIVER", "dummy"}}, (dir / "console.txt").string());
    const std::string found = sh("timeout 10 xdotool search --sync --classname '^kavessa-trivia$' 2>/dev/null");
    ASSERT_FALSE(found.empty()) << "no window of class kavessa-trivia";
    const std::string id = found.substr(0, found.find('\n'));
    // Nothing happens on the title but its first frames: those must show
    // the whole picture at the size the window was fitted to.
    Grab shown;
    for (int i = 0; i < 30 && (shown.w == 0 || !shown.blackLine().empty()); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        shown = grab(std::stoul(id), dir / "title.xwd");
    }
    const Geometry g = geometry(std::stoul(id));
    EXPECT_LT(g.h, 1920);
    EXPECT_EQ(shown.h, g.h);
    EXPECT_EQ(shown.blackLine(), "") << "black on the screen";
    // Start, by mouse: its middle is 200 units above the bottom of 1423.
    xdo("windowactivate --sync " + id);
    xdo("mousemove --window " + id + " " + std::to_string(g.w / 2) + " " + std::to_string(g.h * 1223 / 1423) +
        " click 1");
    std::this_thread::sleep_for(std::chrono::milliseconds(900));  // the fade to question 1
    xdo("key s");
    const int skips = boxValueOnce(data / "skips.json", "skips", 9);
    EXPECT_EQ(skips, 9) << "S used a Skip";
    xdo("key alt+F4");  // the window manager's close
    const int status = reap(game, 5000);
    if (status == -1) {
        kill(game, SIGKILL);
        waitpid(game, nullptr, 0);
    }
    std::ifstream console(dir / "console.txt");
    const std::string text((std::istreambuf_iterator<char>(console)), {});
    EXPECT_EQ(status, 0) << "the game ends when its window is closed; it said:\n" << text;
    EXPECT_EQ(text.find("cannot"), std::string::npos) << text;
}

TEST_F(Desktop, AMessageBoxPausesTheGameWhileItIsOpen) {
    open();
    toQuestion1();
    press(digit(kavessa::questionRecord(1).correctAnswer));
    ASSERT_TRUE(until([&] { return scene() == "next" && Mix_Playing(kCheerChannel); })) << "the cheer";
    // The box blocks this thread, so another one answers it, a second after
    // it shows, as a player reading it would; it only runs X tools.
    const std::string title = "A box to read";
    int pausedWhileOpen = -1;
    std::thread player([&] {
        unsigned long box = 0;
        for (int i = 0; i < 500 && box == 0; ++i) {
            box = windowTitled(title);
            if (box == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (box == 0) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(1000));
        pausedWhileOpen = Mix_Paused(kCheerChannel);
        sh("xdotool windowactivate --sync " + std::to_string(box) + " key Return");
    });
    const engine::Ticks before = eng.now();
    const Uint64 shownAt = SDL_GetTicks64();
    const bool shown = loop->showMessage(title, "Read me.");
    const Uint64 open = SDL_GetTicks64() - shownAt;
    player.join();
    ASSERT_TRUE(shown) << SDL_GetError();
    ASSERT_GE(open, 1000u) << "the box was answered";
    EXPECT_EQ(pausedWhileOpen, 1) << "the cheer waits while the box is open";
    EXPECT_FALSE(loop->paused()) << "and the game goes on after it";
    spin(100);
    EXPECT_EQ(Mix_Paused(kCheerChannel), 0);
    EXPECT_TRUE(Mix_Playing(kCheerChannel)) << "from where it was";
    const double ran = engine::ticksToMs(eng.now() - before);
    EXPECT_LT(ran, 500.0) << "the time the box was open is not made up for, in a burst";
}

namespace {

// A share that fails, as the player meets it: the key pressed on the title,
// the tool put first on the game's PATH (or not there at all), and the box
// and text it must bring.
struct FailingShare {
    const char* name;
    const char* key;
    const char* tool;
    const char* script;  // the stand-in's lines; null: no such tool; "": not executable
    const char* title;
    std::string text;
};

void PrintTo(const FailingShare& c, std::ostream* os) { *os << c.name; }

class FailedShare : public Desktop, public ::testing::WithParamInterface<FailingShare> {};

}  // namespace

TEST_P(FailedShare, ShowsABoxOverTheGamePutsTheTextOnTheClipboardLeavesNoZombieAndPlaysOn) {
    ASSERT_TRUE(have("xclip")) << "xclip is not installed: scripts/deps.sh --test installs it";
    const FailingShare& c = GetParam();
    // Only the stand-ins on the game's PATH: the desktop's own tools must
    // neither run nor be found.
    const fs::path bin = dir / "bin", data = dir / "data";
    fs::create_directories(bin);
    if (c.script) {
        std::ofstream(bin / c.tool) << "#!/bin/sh\n" << c.script << "\n";
        fs::permissions(bin / c.tool, *c.script ? fs::perms(0755) : fs::perms(0644));
    }
    pid_t game = spawn({KAVESSA_BINARY, "--data-dir", data.string()},
                       {{"SDL_AUDIODRIVER", "dummy"}, {"PATH", bin.string()}}, (dir / "console.txt").string());
    // Ended whatever happens: a check that stops the test must not leave it running.
    struct Stop {
        pid_t& pid;
        ~Stop() { stop(pid); }
    } stopGame{game};
    const std::string found = sh("timeout 10 xdotool search --sync --classname '^kavessa-trivia$' 2>/dev/null");
    ASSERT_FALSE(found.empty()) << "no window of class kavessa-trivia";
    const std::string id = found.substr(0, found.find('\n'));
    xdo("windowactivate --sync " + id);

    // The share key on the title, until the box comes (the title may still
    // be fading in at the first press).
    unsigned long box = 0;
    for (int i = 0; i < 50 && box == 0; ++i) {
        if (i % 10 == 0) xdo(std::string("key ") + c.key);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        box = windowTitled(c.title);
    }
    ASSERT_NE(box, 0u) << "no box titled \"" << c.title << "\"";
    const std::string parent = prop(box, "WM_TRANSIENT_FOR");
    ASSERT_NE(parent.find("# 0x"), std::string::npos) << parent;
    EXPECT_EQ(std::stoul(parent.substr(parent.find("# ") + 2), nullptr, 16), std::stoul(id))
        << "over the game's window";
    EXPECT_EQ(joined(zombiesOf(game)), "") << "zombies while the box is open";
    look("box");

    xdo("windowactivate --sync " + std::to_string(box));
    xdo("key Return");
    for (int i = 0; i < 300 && windowTitled(c.title) != 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(windowTitled(c.title), 0u) << "Return closes the box";
    // The game serves the clipboard once its loop runs again.
    EXPECT_EQ(sh("timeout 5 xclip -o -selection clipboard 2>&1"), c.text);

    // It plays on: Start, then a Skip saved.
    xdo("windowactivate --sync " + id);
    xdo("key Return");
    std::this_thread::sleep_for(std::chrono::milliseconds(900));  // the fade to question 1
    xdo("key s");
    const int skips = boxValueOnce(data / "skips.json", "skips", 9);
    EXPECT_EQ(skips, 9) << "the game plays on after the box";
    EXPECT_EQ(joined(zombiesOf(game)), "");

    xdo("key alt+F4");
    int status = -1;
    for (int i = 0; i < 500 && game > 0; ++i) {
        int st = 0;
        if (waitpid(game, &st, WNOHANG) == game) {
            status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
            game = -1;
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    std::ifstream console(dir / "console.txt");
    std::string line, shares;
    int lines = 0;
    while (std::getline(console, line)) {
        if (line.find("chatter") != std::string::npos) ADD_FAILURE() << "the tool's output on the console: " << line;
        if (line.rfind("share: ", 0) == 0) {
            ++lines;
            shares += line + "\n";
        }
    }
    EXPECT_EQ(lines, 1) << "one console line for the failure:\n" << shares;
    EXPECT_EQ(status, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Desktop, FailedShare,
    ::testing::Values(FailingShare{"MailProgramFailsWithChatter", "m", "xdg-email",
                                   "echo chatter\nfor i in 1 2 3 4 5 6 7 8; do echo \"chatter $i\" >&2; done\nexit 3",
                                   "Could not open the mail program",
                                   "Subject: " + kavessa::mailSubject() + "\n\n" + kavessa::mailBody()},
                      FailingShare{"MailProgramNotExecutable", "m", "xdg-email", "", "Could not open the mail program",
                                   "Subject: " + kavessa::mailSubject() + "\n\n" + kavessa::mailBody()},
                      FailingShare{"NoMessageProgram", "t", "xdg-open", nullptr, "Could not open the message program",
                                   kavessa::smsBody()}),
    [](const ::testing::TestParamInfo<FailingShare>& row) { return std::string(row.param.name); });
