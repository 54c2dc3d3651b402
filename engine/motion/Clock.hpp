#pragma once
#include <cstdint>

namespace engine {

// Game time in thirds of a millisecond: a 30 fps frame is exactly 100
// ticks, so frame times, timer due times and tween ends stay exact.
using Ticks = std::int64_t;
inline constexpr Ticks kTicksPerMs = 3;
inline constexpr Ticks kFrameTicks = 100;
inline constexpr int kFramesPerSecond = 30;

// Rounded to the nearest tick, halves away from zero.
constexpr Ticks msToTicks(double ms) {
    const double t = ms * kTicksPerMs;
    return t < 0 ? -static_cast<Ticks>(-t + 0.5) : static_cast<Ticks>(t + 0.5);
}
// The first frame time after t on the 30 fps grid.
constexpr Ticks nextFrameAfter(Ticks t) { return (t / kFrameTicks + 1) * kFrameTicks; }
constexpr double ticksToMs(Ticks t) { return static_cast<double>(t) / kTicksPerMs; }

}  // namespace engine
