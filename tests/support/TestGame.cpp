/*
 * Builds a game over in-memory services and a data folder, then drives it by hand. The constructor
 * wires the services into the game, start() must run before input, and after that time moves only
 * through wait(), which tap() also uses between press and release. Lookups by name read either a
 * fresh stage dump (place, tapNamed, touchNamed) or the live node tree (named).
 */
#include "support/TestGame.hpp"

#include <random>
#include <stdexcept>

#include "engine/automation/Dump.hpp"
#include "support/Frames.hpp"

namespace testing_support {

engine::Size SimpleMeasurer::measure(const std::string&, double size, const std::string& text,
                                     std::optional<double> wrap) {
    double width = static_cast<double>(text.size()) * size / 2;
    // Ten bytes at size 20 are 100 wide; with a wrap of 40 that makes ceil(2.5) = 3 lines, so 40 x
    // 60. Bytes are counted, so a non-ASCII UTF-8 character is wider.
    if (!wrap || width <= *wrap) return {width, size};
    double lines = std::ceil(width / *wrap);
    return {*wrap, lines * size};
}

std::filesystem::path freshDir(const std::string& tag) {
    static std::mt19937_64 rng{std::random_device{}()};
    auto p = std::filesystem::temp_directory_path() / ("kavessa-" + tag + "-" + std::to_string(rng()));
    std::filesystem::create_directories(p);
    return p;
}

TestGame::TestGame(double w, double h, std::filesystem::path dataDir, std::string platform,
                   engine::FileSystem* fileLayer)
    : dir(dataDir.empty() ? freshDir("game") : dataDir),
      audio(engine.log, nullptr),
      ads(engine.log),
      share(engine.log, nullptr),
      random(1234) {
    // Recording is what gives events() something to return.
    engine.log.setRecording(true);
    engine.log.setConsoleSink([](const std::string&) {});
    engine.stage.setTextMeasurer(&measurer);
    boxes = std::make_unique<engine::BoxStore>(fileLayer ? *fileLayer : files, dir.string(), engine.log);
    game = std::make_unique<kavessa::Game>(
        engine, kavessa::Services{audio, ads, share, *boxes, random, {platform, 0, 0}, dir.string(), {}}, w, h);
}

// The folder is deleted even when the caller passed it as dataDir.
TestGame::~TestGame() {
    game.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

void TestGame::start() {
    kavessa::startUp(*game);
    engine.frame(0);
}

void TestGame::wait(double ms) {
    const engine::Ticks end = engine.now() + engine::msToTicks(ms);
    runUntil(engine, end);
    // The end may fall between two frames: from 0, wait(50) runs the frame near 33 ms, and the
    // clock must still reach 50.
    engine.setNow(end);
}

// No frame runs after the release; call wait() to see its effects.
void TestGame::tap(double x, double y) {
    touch(engine::Phase::Began, x, y);
    wait(1000.0 / 30);
    touch(engine::Phase::Ended, x, y);
}

namespace {

Rect where(const engine::Stage& stage, const std::string& name) {
    auto r = placeOf(engine::dumpStage(stage), name);
    if (!r) throw std::runtime_error("nothing named \"" + name + "\" is shown");
    return *r;
}

}  // namespace

std::optional<Rect> TestGame::place(const std::string& name) const {
    return placeOf(engine::dumpStage(engine.stage), name);
}

void TestGame::tapNamed(const std::string& name) {
    const Rect r = where(engine.stage, name);
    tap(r.x, r.y);
}

void TestGame::touchNamed(engine::Phase p, const std::string& name) {
    const Rect r = where(engine.stage, name);
    touch(p, r.x, r.y);
}

engine::Handle TestGame::named(const std::string& name) const {
    engine::Handle found;
    std::function<void(engine::Handle)> walk = [&](engine::Handle h) {
        const engine::Node* n = engine.stage.find(h);
        // Once found is set, the remaining siblings return here, so the first match in depth-first
        // order wins, hidden or not.
        if (!n || found) return;
        if (n->name == name) {
            found = h;
            return;
        }
        for (auto c : n->children) walk(c);
    };
    walk(engine.stage.root());
    return found;
}

std::vector<nlohmann::json> TestGame::events(const std::string& type) const {
    std::vector<nlohmann::json> out;
    for (const auto& e : engine.log.events()) {
        if (e["type"] == type) out.push_back(e);
    }
    return out;
}

}  // namespace testing_support
