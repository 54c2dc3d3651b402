#pragma once
// The one context every screen and dialog of the game is handed: the
// engine, the platform services, the content size and the shared state.

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/Engine.hpp"
#include "engine/services/Audio.hpp"
#include "engine/services/BoxStore.hpp"
#include "engine/services/Services.hpp"

namespace kavessa {

struct GameState {
    std::optional<int> level;  // unset until the first question scene loads
    int Skips = 0;
    int Removes = 0;
    int Hints = 0;
};

struct Services {
    engine::Audio& audio;
    engine::AdService& ads;
    engine::ShareService& share;
    engine::BoxStore& boxes;
    engine::Random& random;
    engine::Device device;
    std::string documentsDir;             // where the mail attachment is looked for
    std::function<void()> hideStatusBar;  // nothing to hide on the desktop
    engine::Preferences preferences;
};

class Reward;
class EndDialog;

// The handles of the question screen on show, where the lifelines and the
// out-of-lifelines dialog reach them. Any of them may be empty.
struct QuestionHandles {
    std::array<engine::Handle, 4> answer{};      // answer1 .. answer4
    std::array<engine::Handle, 4> answerText{};  // answer1Text .. answer4Text
    std::array<engine::Handle, 4> answerMark{};  // beside a wrong answer chosen, with more contrast
    engine::Handle shade, shadeText;
    engine::Handle skip, remove, hint;
    engine::Handle skipNumberText, removeNumberText, hintNumberText;
};

struct Game {
    Game(engine::Engine& e, Services s, double width, double height);
    ~Game();

    engine::Engine& engine;
    engine::Stage& stage;
    engine::SceneManager& scenes;
    Services svc;
    const double w, h;

    GameState state;
    engine::Box* myData1 = nullptr;  // "skips"
    engine::Box* myData2 = nullptr;  // "removes"
    engine::Box* myData3 = nullptr;  // "hints"
    engine::SoundId click = -1, cheers = -1;
    std::unique_ptr<Reward> reward_t;
    std::unique_ptr<EndDialog> endDialog;
    QuestionHandles question;

    void console(const std::string& line) { engine.log.console(line); }
};

// Runs the start-up steps, ending on the title scene.
void startUp(Game& g);

// The automation dump's "state" object.
nlohmann::json stateJson(const Game& g);

}  // namespace kavessa
