#pragma once
#include <nlohmann/json.hpp>

#include "engine/display/Stage.hpp"

namespace engine {

// One object and, for a group, everything in it, as the automation dump
// shows it.
nlohmann::json dumpNode(const Stage& stage, Handle h);
// The scene views, then the groups above all scenes, bottom to top.
nlohmann::json dumpStage(const Stage& stage);

}  // namespace engine
