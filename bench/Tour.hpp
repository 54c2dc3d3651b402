#pragma once
// A tour of every screen of the game, run frame by frame as the desktop
// loop runs it (touches, the engine's frame, then a draw and a present when
// anything changed), every frame timed and labelled with the screen it
// shows; and the same frames drawn again by a raw SDL2 program, in full,
// from textures it loaded beforehand, on the same renderer.
//
// The tour: the title (a second of it), the fade to question 1, a wrong answer and a Remove,
// the right answer and the whole success screen, the fade to question 2,
// the out-of-lifelines dialog (the Skips box starts at 0) closed with
// Cancel and opened again, Play back to the title, the fade to question 1;
// then questions 1 to 49 are played without drawing, and from question
// 49's settled success screen on, the fade to question 50, its success
// screen, the end-of-game dialog, Yes and the fade to question 1 are drawn.

#include <SDL.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "bench/Rig.hpp"
#include "engine/sdl/SdlHandles.hpp"

namespace bench {

// One frame of the tour.
struct TourFrame {
    std::string screen;         // "title", "question", "wrong answer", "success", "dialog", "end dialog", "fade"
    double atMs = 0;            // game time since that screen was entered
    double tourMs = 0;          // game time since the tour began
    double ms = 0;              // wall time: touches since the last frame, the engine's frame, draw and present
    double lateMs = 0;          // how late it began against its 30 fps step (the frames before ran over), when paced
    double startS = 0;          // when the frame began, CLOCK_MONOTONIC seconds (perf record -k CLOCK_MONOTONIC)
    bool drawn = false;         // false: nothing changed, nothing drawn
    int raw = -1;               // the frame's draw list in RawFrames, when drawn and captured
    int question = 0;           // the question the screen is of (0: the title)
    std::size_t fromLayer = 0;  // objects drawn from the layer
    double imageBytes = 0;      // bytes of pixels the images gained (made) or lost (freed) in the frame
};

// One object as a hand-written SDL2 program draws it.
struct RawItem {
    int texture = -1;  // index into RawFrames' textures; -1: a rounded rectangle
    SDL_FRect dst{};
    SDL_Color mod{255, 255, 255, 255};
    SDL_ScaleMode mode = SDL_ScaleModeLinear;
    bool magNearest = true, minNearest = false;  // the object's filters, until the image's size is known
    SDL_RendererFlip flip = SDL_FLIP_NONE;
    std::vector<SDL_Vertex> verts;
    std::vector<int> indices;
};

// The tour's drawn frames as draw lists, and the textures they need.
class RawFrames {
public:
    RawFrames() = default;
    RawFrames(const RawFrames&) = delete;
    RawFrames& operator=(const RawFrames&) = delete;
    ~RawFrames();

    // The objects rig's stage shows now, laid out in pixels.
    int capture(Rig& rig);
    // Loads every image and makes every text's texture, on rig's renderer.
    bool load(Rig& rig, std::string& error);
    // Draws frame i in full and shows it.
    void draw(int i) const;
    // Frees the textures (before rig's renderer goes).
    void unload();
    [[nodiscard]] std::size_t objects(int i) const { return frames_[static_cast<std::size_t>(i)].size(); }
    [[nodiscard]] int count() const { return static_cast<int>(frames_.size()); }

private:
    struct Source {
        std::string file;              // an image file, or empty for a text
        engine::sdl::SurfacePtr text;  // a text as the engine's text renderer makes it
    };
    int source(const std::string& key, const std::function<engine::sdl::SurfacePtr()>& makeText, bool isText);

    SDL_Renderer* renderer_ = nullptr;
    std::vector<std::vector<RawItem>> frames_;
    std::vector<Source> sources_;
    std::map<std::string, int> byKey_;
    std::vector<SDL_Texture*> textures_;
};

struct TourOptions {
    bool endDialog = true;  // play on to question 50 and its dialog
    // Frames at 30 a second of real time, as the desktop loop runs them
    // (work between frames, such as decoding ahead, gets the time it gets
    // in play); false: back to back.
    bool paced = true;
    // How long the tour stands on the title as it first shows before it
    // taps Start: a player reads it first. 0 taps on its first frame.
    int titleStandMs = 1000;
    // How long question 49's success screen is drawn after the undrawn
    // stretch before Next: a player's game drew it all along, and made the
    // next question's pictures while it stood; 100 was the old tour.
    int resumeStandMs = 700;
};

// The whole game as play_script plays it (every question answered right,
// each success screen to its end, Continue, on to the end-of-game dialog),
// every frame at 30 a second of real time, as a player's game runs.
struct PlayOptions {
    int questions = 50;
    // A player reads the title before tapping Start, as in the tour.
    int titleStandMs = 1000;
};

// Plays it on rig; the draw lists of the first success screen's frames and
// of the fade after it go into raw (the busiest frames are among them).
std::vector<TourFrame> runPlay(Rig& rig, RawFrames* raw, const PlayOptions& opt);

// Runs the tour on a rig made with tourFiles() in its data folder. The
// frames, in order; with capture, their draw lists go into raw.
std::vector<TourFrame> runTour(Rig& rig, RawFrames* raw, const TourOptions& opt);

// The boxes the tour starts from: no Skips left.
std::map<std::string, std::string> tourFiles();

// Times raw's draw of every captured frame of a tour, in the tour's frames'
// order and at their pace; the times go into a copy of the frames. Raw
// draws with the allocator as a plain program has it; gameAllocator: the
// rig set the game's, to be put back after.
std::vector<TourFrame> timeRaw(const std::vector<TourFrame>& tour, const RawFrames& raw, bool gameAllocator,
                               bool paced = true);

// Times raw's draw of captured frame i, in full, count times at 30 a second.
std::vector<double> timeRawFrame(const RawFrames& raw, int i, int count, bool gameAllocator);

}  // namespace bench
