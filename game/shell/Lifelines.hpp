#pragma once
// The three persisted lifeline counts and their boxes.

#include <array>
#include <string>

#include "game/shell/Game.hpp"

namespace kavessa {

enum class Lifeline { Skip, Remove, Hint };
// All three, in the order of the counter row and of start-up.
inline constexpr std::array<Lifeline, 3> kLifelines{Lifeline::Skip, Lifeline::Remove, Lifeline::Hint};

// The box name, which is also its one key.
const char* boxName(Lifeline l);
int& count(Game& g, Lifeline l);
engine::Box*& box(Game& g, Lifeline l);

// Stores the count under its key and saves that box. The result is only
// for the console: play goes on either way, and since every change saves
// the whole box, a failed save is retried at the box's next change.
bool saveCount(Game& g, Lifeline l);

}  // namespace kavessa
