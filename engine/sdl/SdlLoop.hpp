#pragma once
// The desktop frame loop, in the steps a platform can call on its own.
//
// Implemented:
// - mouse and finger events as touches in content units, the left button one more finger
// - several touches at once, where the browser takes one (engine/web/WebPlatform.hpp says why)
// - touches cancelled when the window loses focus or the app goes to the background
// - the game's keys as key presses (engine/input/Keys.hpp), F11 and Alt+Enter for full screen
// - the game paused while its window is minimised or hidden, or the app is in the background
// - paused, sound paused and the clock stopped, both going on when it is back
// - a lost sound device replaced
// - a frame every 1/30 s of real time while something moves or a timer is due, sleeping in between
// - a draw only after a frame that changed the stage
// - a poll of the platform's own (children started for sharing) on every turn
// - a modal message box over the window, the game paused while it is open

#include <cstdint>
#include <functional>
#include <string>

#include "engine/display/Node.hpp"
#include "engine/motion/Clock.hpp"

struct SDL_KeyboardEvent;

namespace engine {

class Engine;
class SdlAudio;
class SdlRenderer;
class SdlWindow;

class SdlLoop {
public:
    // audio may be null: nothing to pause.
    SdlLoop(Engine& engine, SdlWindow& window, SdlRenderer& renderer, SdlAudio* audio = nullptr);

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

    // The game out of sight (a page hidden does the same in a browser):
    // touches cancelled, sound paused, and the clock stopped, so no timer
    // runs on while nobody sees it and none fires late in a burst after.
    // resume() plays on from the same moment. Both may be called again.
    void pause();
    void resume();
    [[nodiscard]] bool paused() const { return paused_; }
    // The engine's clock was moved on without the loop (a script on the
    // virtual clock): touches cancelled, and real time goes on from the
    // engine's time, the next frame one frame after it.
    void rejoinClock();

    // Turns come at the display's refreshes (a page's animation frames),
    // not when wait() wakes; sinceRefresh tells how long after its refresh
    // a turn runs (on a busy page up to a refresh or more). A frame is then
    // due by its refresh's moment, up to half a refresh early (the shortest
    // the turns show), and the next counts from that moment: timed by when
    // the turns ran, a frame due a hair after one waited a whole refresh
    // and the next came one refresh after it (50 ms, then 17, at 60 Hz).
    void setRefreshPaced(std::function<Ticks()> sinceRefresh) { sinceRefresh_ = std::move(sinceRefresh); }

    // Called by run() on every turn, paused or not; true while it wants to
    // be called again soon, which keeps the loop's sleep short.
    void setPoll(std::function<bool()> poll) { poll_ = std::move(poll); }
    // A small modal box over the window. It blocks the loop, so the game is
    // paused while it is open (no timer fires late in a burst after it),
    // then plays on as the window now is. False if no box could be shown.
    bool showMessage(const std::string& title, const std::string& message);

private:
    [[nodiscard]] Ticks realNow() const;
    void deliver(std::int64_t id, Phase phase, double px, double py);
    void key(const SDL_KeyboardEvent& k);
    // Pauses or resumes as the window is now: out of sight or not.
    void followWindow();

    Engine& engine_;
    SdlWindow& window_;
    SdlRenderer& renderer_;
    SdlAudio* audio_;
    std::function<bool()> poll_;
    bool polling_ = false;        // the poll wants another call soon
    std::uint64_t start_ = 0;     // SDL ticks at game time 0
    std::uint64_t pausedAt_ = 0;  // SDL ticks when the clock stopped
    Ticks nextFrame_ = 0;
    bool dirty_ = true;                    // draw even if the stage did not change
    std::function<Ticks()> sinceRefresh_;  // set: turns come at the refreshes
    Ticks lastRefresh_ = -1;               // the last turn's refresh
    Ticks refreshStep_ = kFrameTicks / 2;  // the shortest step between two turns' refreshes
    bool mouseDown_ = false;
    bool paused_ = false;
    bool background_ = false;  // the app, not only the window, is away
};

}  // namespace engine
