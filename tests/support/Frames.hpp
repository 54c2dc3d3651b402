#pragma once
// Game time moved on as the desktop loop moves it: frames on the 30 fps grid.

#include "engine/Engine.hpp"

namespace testing_support {

// Runs every frame after the engine's time up to and including end.
inline void runUntil(engine::Engine& e, engine::Ticks end) {
    for (engine::Ticks f = engine::nextFrameAfter(e.now()); f <= end; f += engine::kFrameTicks) e.frame(f);
}

// The same, to ms of game time since launch.
inline void runTo(engine::Engine& e, double ms) { runUntil(e, engine::msToTicks(ms)); }

}  // namespace testing_support
