#pragma once
// Which scenes exist: "start", "ques1" .. "ques50" and "next".

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/scene/SceneManager.hpp"

namespace kavessa {

struct Game;

std::string questionScene(int number);  // "ques7"
// The number of a question scene's name, or nullopt for any other name
// ("ques07", "ques51" and "ques" are no scenes).
std::optional<int> questionNumber(const std::string& name);

std::unique_ptr<engine::Scene> makeScene(Game& g, const std::string& name);

// Purges ques1 .. ques50 in order; the ones not loaded cost nothing.
void purgeQuestions(Game& g);

// The images of the screen that comes next, put in the stage's ahead layer
// in place of what it held, so they are decoded and made ready while this
// screen stands: question `number` (after the title and after a success
// screen), or the success screen (after a question), whose bottom goes in
// the stage's coming bottom too, as the screen will draw it.
void expectQuestion(Game& g, int number);
void expectSuccess(Game& g);

// Every file the game uses (pictures by their plain names, fonts, sounds),
// in groups in the order a player meets them: the title's, then what
// question 1 adds, then the success screen's, then the other questions'
// photos. A page that downloads them starts on the first group alone.
std::vector<std::vector<std::string>> filesInOrder();
// The last of those groups a touch on this scene can lead to: the title
// leads to question 1, question 1 to the success screen, which leads to
// any question.
int lastGroupAfter(const std::string& scene);

}  // namespace kavessa
