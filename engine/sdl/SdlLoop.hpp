#pragma once
// The desktop frame loop, in the steps a platform can call on its own.
//
// Implemented: mouse and finger events as touches in content units (the
// left button is one more finger), touches cancelled when the window loses
// focus or the app goes to the background, a frame every 1/30 s of real
// time while something moves or a timer is due, a draw only after a frame
// that changed the stage, and sleeping in between.
// Not implemented: keyboard input, pausing the clock while hidden.

#include <cstdint>

#include "engine/display/Node.hpp"
#include "engine/motion/Clock.hpp"

namespace engine {

class Engine;
class SdlRenderer;
class SdlWindow;

class SdlLoop {
public:
    SdlLoop(Engine& engine, SdlWindow& window, SdlRenderer& renderer);

    // Handles every pending event; false once the window was closed.
    bool pump();
    // One turn: the engine's frame when one is due, then a draw if the
    // stage changed. A browser's animation-frame callback calls pump and
    // turn; the desktop also waits.
    void turn();
    // Sleeps until an event comes, or the next frame while something
    // moves or a timer is due; nothing spins while the game waits.
    void wait();
    // The desktop loop: wait, pump, turn, until the window closes.
    void run();

private:
    [[nodiscard]] Ticks realNow() const;
    void deliver(std::int64_t id, Phase phase, double px, double py);

    Engine& engine_;
    SdlWindow& window_;
    SdlRenderer& renderer_;
    std::uint64_t start_ = 0;  // SDL ticks at game time 0
    Ticks nextFrame_ = 0;
    bool dirty_ = true;  // draw even if the stage did not change
    bool mouseDown_ = false;
};

}  // namespace engine
