#pragma once
// The browser platform: the SDL platform on the page's canvas with the
// browser's parts (engine/web/), the art of the screen's density fetched
// from the page's server, and the frame given to the browser's animation
// frames. Each one pumps the events and takes a turn of the loop, which
// draws only after a frame that changed the stage and stands the game's
// clock still while the page is hidden. Only the browser build compiles
// this; the entry point (web/main.cpp) boots the game on platform() and
// calls play().
//
// One touch at a time here, several on the desktop. In a page a finger
// the system cancels (a gesture of the browser's own) reaches SDL as a
// plain release; the page tells us it was cancelled, but the only cancel
// the loop has is a lost focus, which cancels every touch under way. With
// one touch down that is exactly the touch meant, so a second finger, or
// the mouse, is dropped with all its phases while one is down. The
// desktop's SDL never cancels a touch, so there every finger and the mouse
// button are touches of their own (SdlLoop).

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/Engine.hpp"
#include "engine/automation/Runner.hpp"
#include "engine/sdl/SdlLoop.hpp"
#include "engine/sdl/SdlPlatform.hpp"
#include "engine/web/Browser.hpp"
#include "engine/web/MemoryFiles.hpp"
#include "engine/web/Mirror.hpp"
#include "engine/web/WebShare.hpp"

union SDL_Event;

namespace engine {

class WebPlatform {
public:
    // What the game lays out for a screen of w x h pixels: its content
    // area and whether it takes the "@2x" art.
    struct Screen {
        int contentW = 0, contentH = 0;
        bool dense = false;
    };
    using ScreenFor = std::function<Screen(int w, int h)>;

    struct Setup {
        std::string assetDir;  // where the fetched art goes
        std::string dataDir;   // the save boxes' folder: only a name, the key of its stored record
        // The title's full-screen pictures: the first frame's long decodes,
        // started as their bytes arrive rather than after the boot. Only a
        // head start: a name missing here is decoded once it is asked for.
        std::vector<std::string> titlePictures;
        // The last group of files (as the page fetches them, first group
        // first) a touch on a scene can lead to: a touch waits until those
        // are in. Empty: every group.
        std::function<int(const std::string& scene)> lastGroupAfter;
    };

    WebPlatform(Engine& engine, Setup setup);
    WebPlatform(const WebPlatform&) = delete;
    WebPlatform& operator=(const WebPlatform&) = delete;

    // Opens SDL on the canvas and starts fetching the art, storage and
    // sharing; false with a message.
    bool open(const AppIdentity& app, const ScreenFor& screenFor, std::string& error);
    // The seam with the browser's parts in: boot the game on it.
    [[nodiscard]] Platform platform();
    // After the boot: decodes the first frame's pictures in the page's
    // workers and hands the frame to the browser. hooks.shot is the
    // renderer's own.
    void play(RunHooks hooks);

    // A script on the virtual clock, as --script runs one; the exit status.
    int run(const char* text);
    // The dump's JSON.
    [[nodiscard]] std::string dump() const;
    // The page's WebGL context went (lost) or came back.
    void contextChanged(bool lost);
    // The page was hidden or shown. Told at once, not at the next frame: a
    // hidden page gets no frames, so the loop would see the hide and the
    // show together once shown, and the time hidden would count as played.
    void visibilityChanged(bool hidden);
    // A button pressed in the page's screen-reader mirror (its mirror id),
    // pressed in the next frame.
    void press(const std::string& id) { presses_.push_back(id); }

private:
    static int filterEvent(void* self, SDL_Event* ev);
    void frame();
    [[nodiscard]] bool firstFrameWaits();
    // Takes the page's safe-area insets, for the canvas as it is now.
    void readInsets();
    // The sound device (an audio context, the sounds decoded) opens after
    // the first frame: nothing is heard before the first touch anyway. A
    // touch already waiting opens it at once, so its click is not lost.
    // The sounds are read as it opens: it waits for them to come.
    void openAudio();
    void takeNews();
    [[nodiscard]] bool touchWaits() const;
    void pumpUnlessWaiting();

    Engine& engine_;
    Setup setup_;
    std::string appName_;  // what its console lines begin with
    SdlPlatform sdl_;
    std::unique_ptr<browser::IndexedDbStorage> storage_;
    std::unique_ptr<MemoryFileSystem> files_;
    std::unique_ptr<WebShare> share_;
    // Made once the first frame may be drawn: the game's clock starts there.
    std::optional<SdlLoop> loop_;
    RunHooks hooks_;
    double contentW_ = 0, contentH_ = 0;  // as the game set it
    Insets insets_;                       // the page's, of a canvas of insetsFor_ pixels
    std::pair<int, int> insetsFor_;
    int insetsSeen_ = -1;  // the page's count of inset changes when last read
    int canvasSized_ = 0;  // the page's count of canvas sizings when last drawn

    // Set between frames (by the page), acted on in the next frame, where
    // nothing of the game is half-way through a handler.
    bool contextRestored_ = false;
    bool running_ = false;  // a script is running on the virtual clock
    bool rejoin_ = false;   // real time goes on from where the script left the clock
    bool shown_ = false;    // the first frame has been drawn

    // The one touch there may be: a finger or the mouse button.
    bool down_ = false, downIsMouse_ = false;
    std::int64_t finger_ = 0;

    Ticks lastSound_ = 0;  // the game's time when a sound last played

    // The files still on their way (path to group), and whether the page
    // shows that a touch waits for some of them.
    std::unordered_map<std::string, int> coming_;
    bool waiting_ = false;

    // The page's screen-reader mirror, and the presses made in it since the
    // last frame.
    Mirror mirror_;
    std::vector<std::string> presses_;

    // The first frame's pictures, decoding in the page's workers, and when
    // they were asked for; empty once the first frame may be drawn.
    std::vector<std::string> firstPictures_;
    std::uint64_t firstAsked_ = 0;
};

}  // namespace engine
