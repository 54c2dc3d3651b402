#pragma once
// The success screen after a right answer or a Skip: the cheer, three stars
// that fly in and burst, a praise line and the continue button.

#include <array>

#include "engine/motion/Timers.hpp"
#include "engine/scene/SceneManager.hpp"

namespace kavessa {

struct Game;

// Sizes the screen lays its pictures out at, in content units (the flow
// makes the pictures ahead at these sizes too).
inline constexpr double kStarSize = 120;             // the slots, stars and flashes, square
inline constexpr double kNextW = 420, kNextH = 130;  // the continue button, next1.png

// The screen's bottom, under its stars: the backdrop, the photo and the
// dark panel, made in parent; gives the backdrop. The flow makes it ahead
// too, in the stage's coming bottom, so both must come from here.
engine::Handle successBottom(Game& g, engine::Handle parent);

class SuccessScene final : public engine::Scene {
public:
    explicit SuccessScene(Game& g) : g_(g) {}
    void create(engine::Handle view) override { view_ = view; }
    void enter() override;
    void exit() override;

    void play();
    void groupie();
    void answer1A(engine::Phase phase);
    void flyIn(int n);    // flyIn1 .. flyIn3
    void enlarge(int n);  // enlarge1 .. enlarge3
    void delarge(int n);  // delarge1 .. delarge3
    void burst(int n);    // burst1 .. burst3
    void ballDestroy(int n);

private:
    Game& g_;
    engine::Handle view_;
    engine::Handle bg1, answer1;
    std::array<engine::Handle, 3> slot{}, star{}, flash{};
    std::array<std::vector<engine::Handle>, 3> balls;
    std::array<engine::TimerHandle, 3> starTimer{};
};

}  // namespace kavessa
