#pragma once
// A whole game on the engine with recording fakes: no window, no audio
// device, virtual time. Boxes are real files in a fresh temporary folder.

#include <filesystem>
#include <memory>
#include <string>

#include "engine/Engine.hpp"
#include "engine/os/PosixFiles.hpp"
#include "game/shell/Game.hpp"
#include "support/Placement.hpp"

namespace testing_support {

// Text as wide as half its size per character, one line per size.
class SimpleMeasurer final : public engine::TextMeasurer {
public:
    engine::Size measure(const std::string&, double size, const std::string& text, std::optional<double> wrap) override;
};

std::filesystem::path freshDir(const std::string& tag);

struct TestGame {
    // The boxes go through fileLayer when one is given (to make saves fail),
    // through the real files otherwise.
    explicit TestGame(double w = 800, double h = 1200, std::filesystem::path dataDir = {},
                      std::string platform = "Linux", engine::FileSystem* fileLayer = nullptr);
    ~TestGame();

    void start();          // the start-up steps and the first frame
    void wait(double ms);  // run frames on the virtual clock
    void touch(engine::Phase p, double x, double y) { engine.touch(0, p, x, y); }
    void tap(double x, double y);
    // Taps (or touches, in one phase) the topmost shown object of that
    // name where the dump places it; throws when there is none.
    void tapNamed(const std::string& name);
    // Where the dump places the topmost shown object of that name.
    std::optional<Rect> place(const std::string& name) const;
    void touchNamed(engine::Phase p, const std::string& name);

    // The first object with this name anywhere on the stage, or empty.
    engine::Handle named(const std::string& name) const;
    const engine::Node* node(const std::string& name) const { return engine.stage.find(named(name)); }
    // Events of one type, oldest first.
    std::vector<nlohmann::json> events(const std::string& type) const;

    std::filesystem::path dir;
    engine::Engine engine;
    SimpleMeasurer measurer;
    engine::RecordingAudio audio;
    engine::AdService ads;
    engine::ShareService share;
    engine::PosixFileSystem files;
    std::unique_ptr<engine::BoxStore> boxes;
    engine::Random random;
    std::unique_ptr<kavessa::Game> game;
};

}  // namespace testing_support
