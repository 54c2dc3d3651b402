#pragma once
// One question screen, built from its record: scene "quesN" shows record N.
// Also carries the lifeline row under the answers.

#include "engine/scene/SceneManager.hpp"
#include "game/data/QuestionBank.hpp"
#include "game/shell/Lifelines.hpp"

namespace kavessa {

struct Game;

// Sizes the screen lays its pictures out at, in content units (the flow
// makes the pictures ahead at these sizes too).
inline constexpr double kAnswerW = 700, kAnswerH = 100;  // each answer's button, template.png
inline constexpr double kLifelineSize = 100;             // Skip, Remove and Hint, square

class QuestionScene final : public engine::Scene {
public:
    QuestionScene(Game& g, const QuestionRecord& r) : g_(g), r_(r) {}
    void load() override;
    void create(engine::Handle view) override;
    void enter() override;

    void youLose();
    void markWrong(int k);  // answer k, with more contrast
    void pay();
    void answerA(int k, engine::Phase phase);  // answer1A .. answer4A
    void skipA(engine::Phase phase);
    void removeA(engine::Phase phase);
    void hintA(engine::Phase phase);

private:
    bool lifelineTouched(Lifeline l);
    void secondChance();
    void lowerCounter(engine::Handle counter, Lifeline l);
    void labelCounter(engine::Handle counter, Lifeline l);

    Game& g_;
    const QuestionRecord& r_;
    engine::Handle view_;
    bool lost = false;
    engine::Handle counter_, prompt_, hint_;  // the texts a shade leaves clear, with more contrast
};

}  // namespace kavessa
