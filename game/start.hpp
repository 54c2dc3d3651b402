#pragma once
// The title scene: backdrop, title and a faint photo, Start and the two
// share buttons.

#include "engine/scene/SceneManager.hpp"

namespace kavessa {

struct Game;

class StartScene final : public engine::Scene {
public:
    explicit StartScene(Game& g) : g_(g) {}
    void create(engine::Handle view) override;
    void enter() override;

    void startA(engine::Phase phase);
    void onTouchE(engine::Phase phase);
    void onTouchText(engine::Phase phase);

private:
    Game& g_;
    engine::Handle view_;
    engine::Handle bg, bgTitle, d1, start;
};

// The share texts, built from the store link.
std::string mailSubject();
std::string mailBody();
std::string smsBody();

}  // namespace kavessa
