#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/Engine.hpp"
#include "engine/automation/Script.hpp"

namespace engine {

// Its implicit moves only move a json value and std::functions.
struct RunHooks {                                                    // NOLINT(bugprone-exception-escape)
    nlohmann::json meta;                                             // screen, content, density, platform
    std::function<nlohmann::json()> state;                           // the game's own state
    std::function<bool(std::string& png, std::string& error)> shot;  // the frame as PNG bytes
    std::function<void()> afterFrame;                                // e.g. show the frame in a window
};

// Runs a checked script on the virtual clock: frames at exact 30 fps
// steps, no sleeping. Returns the process exit status.
int runScript(Engine& engine, const std::vector<Command>& script, const RunHooks& hooks);
// The same, reading the commands from a script checkScript() passed, one
// at a time.
int runScript(Engine& engine, std::string_view checkedScript, const RunHooks& hooks);

nlohmann::json dumpAll(const Engine& engine, const RunHooks& hooks);

}  // namespace engine
