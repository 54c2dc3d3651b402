#pragma once
// Which scenes exist: "start", "ques1" .. "ques50" and "next".

#include <memory>
#include <optional>
#include <string>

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

}  // namespace kavessa
