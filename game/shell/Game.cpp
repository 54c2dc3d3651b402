#include "game/shell/Game.hpp"

#include <nlohmann/json.hpp>

#include "game/config.hpp"
#include "game/next/EndDialog.hpp"
#include "game/questions/Reward.hpp"
#include "game/shell/Lifelines.hpp"
#include "game/shell/SceneFlow.hpp"

namespace kavessa {

Game::Game(engine::Engine& e, Services s, double width, double height)
    : engine(e), stage(e.stage), scenes(e.scenes), svc(std::move(s)), w(width), h(height) {
    scenes.setFactory([this](const std::string& name) { return makeScene(*this, name); });
    endDialog = std::make_unique<EndDialog>(*this);
    engine.setContentArea(w, h);
}

Game::~Game() = default;

void startUp(Game& g) {
    // 1. The status bar stays hidden for the whole run.
    if (g.svc.hideStatusBar) g.svc.hideStatusBar();
    // 2. w and h were fixed from the screen before start-up (Game's constructor).
    // 3. The out-of-lifelines dialog module.
    g.reward_t = std::make_unique<Reward>(g);
    // 4. Texture filters for every image made from now on.
    g.stage.setDefaultFilters(engine::Filter::Nearest, engine::Filter::Linear);
    // 5. The three boxes, kept open for the run.
    for (Lifeline l : kLifelines) box(g, l) = &g.svc.boxes.open(boxName(l));
    // 6. Read the counts, each to the console.
    std::optional<long long> stored[3];
    int i = 0;
    for (Lifeline l : kLifelines) {
        stored[i] = box(g, l)->retrieve(boxName(l));
        if (stored[i]) count(g, l) = static_cast<int>(*stored[i]);
        g.console(std::string(boxName(l)) + ": " + (stored[i] ? std::to_string(*stored[i]) : "not stored"));
        ++i;
    }
    // 7. Seed what was never stored; a stored 0 stays 0.
    i = 0;
    for (Lifeline l : kLifelines) {
        if (!stored[i++]) {
            count(g, l) = kFullCount;
            saveCount(g, l);
        }
    }
    // 8. The two shared sounds.
    g.click = g.svc.audio.load("click", "click.mp3");
    g.cheers = g.svc.audio.load("cheers", "cheers.mp3");
    // 9. Advertising.
    g.svc.ads.init(std::string(adProvider),
                   std::string(g.svc.device.platform == "Android" ? adAppIdAndroid : adAppIdOther));
    // 10. The title scene.
    g.scenes.gotoScene("start");
}

nlohmann::json stateJson(const Game& g) {
    return {{"level", g.state.level ? nlohmann::json(*g.state.level) : nlohmann::json(nullptr)},
            {"Skips", g.state.Skips},
            {"Removes", g.state.Removes},
            {"Hints", g.state.Hints}};
}

}  // namespace kavessa
