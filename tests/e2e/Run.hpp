#pragma once
// Runs the real game binary on a script and reads back what it wrote.

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/os/ReadFile.hpp"
#include "support/Placement.hpp"
#include "support/XServer.hpp"

namespace e2e {

namespace fs = std::filesystem;

inline fs::path tempDir(const std::string& tag) {
    static std::mt19937_64 rng{std::random_device{}()};
    auto p = fs::temp_directory_path() / ("kavessa-e2e-" + tag + "-" + std::to_string(rng()));
    fs::create_directories(p);
    return p;
}

inline std::string slurp(const fs::path& p) { return engine::readWhole(p.string()); }

struct Result {
    int status = -1;
    std::string out, err;
    // The dump written by "dump NAME" in the script.
    nlohmann::json dump(const std::string& name) const { return nlohmann::json::parse(slurp(dir / name)); }
    fs::path dir;
};

inline int exitStatus(int raw) { return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1; }

// Runs the binary with these arguments in dir; the script goes to a file.
// env, when given, is put before the command ("SDL_AUDIODRIVER=dummy").
inline Result run(const fs::path& dir, const std::string& script, const std::vector<std::string>& args,
                  const std::string& binary = KAVESSA_BINARY, const std::string& env = "") {
    std::ofstream(dir / "script.txt") << script;
    std::string cmd = "cd '" + dir.string() + "' && " + env + " '" + binary + "'";
    for (const auto& a : args) cmd += " '" + a + "'";
    cmd += " --script script.txt > out.txt 2> err.txt";
    Result r;
    r.status = exitStatus(std::system(cmd.c_str()));
    r.out = slurp(dir / "out.txt");
    r.err = slurp(dir / "err.txt");
    r.dir = dir;
    return r;
}

inline Result play(const fs::path& dir, const std::string& script, const std::string& screen = "640x960",
                   std::vector<std::string> extra = {}) {
    std::vector<std::string> args{"--headless", "--screen", screen, "--data-dir", (dir / "data").string(),
                                  "--seed",     "7"};
    args.insert(args.end(), extra.begin(), extra.end());
    return run(dir, script, args);
}

// An X server of the tests' own, started on first use and stopped at exit.
// Empty when Xvfb is not installed.
inline std::optional<std::string> xDisplay() {
    struct Server {
        std::optional<testing_support::XServer> x = testing_support::startXvfb("1280x2048x24");
        ~Server() {
            if (x) testing_support::stop(x->pid);
        }
    };
    static Server server;
    if (!server.x) return std::nullopt;
    return server.x->display;
}

// Whether this test, and so the game built beside it, runs under the
// address sanitizer: its runtime is mapped into the process.
inline bool sanitized() {
    static const bool yes = slurp("/proc/self/maps").find("libasan") != std::string::npos;
    return yes;
}

// What the game is started with to open a real window on the tests' X
// server, with SDL's audio driver `audio`; empty without Xvfb.
// No D-Bus session: SDL would have libdbus try to autolaunch one, as it
// would on a CI machine, and libdbus keeps what that allocates to the end.
// Under the sanitizers, Mesa's software driver is loaded from the start
// (after the sanitizer's runtime, which must come first) so that it stays
// loaded to the end: otherwise Mesa unloads it at exit and the leak checker,
// no longer seeing its globals, takes the memory they hold for leaks.
inline std::optional<std::string> windowEnv(const std::string& audio = "dummy") {
    const auto display = xDisplay();
    if (!display) return std::nullopt;
    std::string env =
        "DISPLAY=" + *display + " SDL_AUDIODRIVER=" + audio + " DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent";
    if (sanitized()) {
        const std::string maps = slurp("/proc/self/maps");
        const auto at = maps.find('/', maps.rfind(' ', maps.find("libasan")));
        const std::string asan = maps.substr(at, maps.find('\n', at) - at);
        for (const char* dir : {"/usr/lib/x86_64-linux-gnu/dri", "/usr/lib64/dri", "/usr/lib/dri"}) {
            const std::string driver = std::string(dir) + "/swrast_dri.so";
            if (fs::exists(driver)) {
                env += " LD_PRELOAD='" + asan + " " + driver + "'";
                break;
            }
        }
    }
    return env;
}

// The first object with this name in a dump's stage, or null.
inline const nlohmann::json* find(const nlohmann::json& objects, const std::string& name) {
    for (const auto& o : objects) {
        if (o["name"] == name) return &o;
        if (o.contains("children")) {
            if (auto* f = find(o["children"], name)) return f;
        }
    }
    return nullptr;
}

// The children of one scene's view in a dump (the hidden views of other
// scenes may hold objects of the same names).
inline const nlohmann::json& view(const nlohmann::json& dump, const std::string& scene) {
    static const nlohmann::json none = nlohmann::json::array();
    for (const auto& v : dump["stage"]) {
        if (v.value("scene", "") == scene) return v["children"];
    }
    return none;
}

inline std::vector<nlohmann::json> events(const nlohmann::json& dump, const std::string& type) {
    std::vector<nlohmann::json> out;
    for (const auto& e : dump["events"]) {
        if (e["type"] == type) out.push_back(e);
    }
    return out;
}

// Where the game's buttons are on a content area of w x h, as script lines.
// A script is written before the game runs, so it cannot look them up;
// Binary.TheLayoutIsWhereTheDumpsPutTheButtons holds these points against
// the placements the dumps give for each name.
struct Layout {
    double w = 800, h = 1200;

    static std::string at(const char* command, double x, double y) {
        auto n = [](double v) {
            std::string s = std::to_string(v);
            s.erase(s.find_last_not_of('0') + 1);
            if (s.back() == '.') s.pop_back();
            return s;
        };
        return std::string(command) + " " + n(x) + " " + n(y) + "\n";
    }
    // Centres, by the rules the screens lay their buttons out by.
    std::pair<double, double> start() const { return {w / 2, h - 200}; }
    std::pair<double, double> answer(int k) const { return {w / 2, h - 750 + 150 * (k - 1) + 50}; }
    std::pair<double, double> lifeline(int i) const { return {w / 2 - 250 + 250 * i, h - 120}; }  // skip, remove, hint
    std::pair<double, double> continueOn() const { return {w / 2, h - 235}; }
    std::pair<double, double> play() const { return {w / 2, h / 2 + 35}; }  // out of lifelines
    std::pair<double, double> cancel() const { return {w / 2, h / 2 + 305}; }
    std::pair<double, double> yes() const { return {w / 2, h / 2 + 85}; }  // end of the game
    std::pair<double, double> no() const { return {w / 2, h / 2 + 360}; }

    std::string tap(std::pair<double, double> p) const { return at("tap", p.first, p.second); }
    std::string touchBegan(std::pair<double, double> p) const { return at("touch began", p.first, p.second); }
    std::string tapStart() const { return tap(start()) + "wait 300\n"; }
    std::string tapAnswer(int k) const { return tap(answer(k)); }
    // Lifelines act on "began".
    std::string useLifeline(int i) const { return touchBegan(lifeline(i)); }
    std::string tapContinue() const { return tap(continueOn()); }
    // Question q answered right, then on through the success screen.
    std::string passQuestion(int q) const;
    // From the title screen to question n, answering each one right.
    std::string toQuestion(int n) const;
};

}  // namespace e2e

#include "game/data/QuestionBank.hpp"

namespace e2e {

inline std::string Layout::passQuestion(int q) const {
    return tapAnswer(kavessa::questionRecord(q).correctAnswer) + "wait 2100\n" + tapContinue() + "wait 600\n";
}

inline std::string Layout::toQuestion(int n) const {
    std::string s = tapStart();
    for (int q = 1; q < n; ++q) s += passQuestion(q);
    return s;
}

}  // namespace e2e
