#pragma once
// Drawing the stage with an SDL_Renderer.
//
// Implemented:
// - images stretched to their rectangles, per-draw nearest or linear filtering
// - mirroring by negative scale, tint and opacity
// - images decoded ahead and freed with the objects that show them (SdlImages)
// - text through SdlText, re-rendered when the object or the pixel size changes
// - rounded rectangles as triangle fans
// - the letterbox and the content-to-pixel transform
// - a layer that keeps the settled bottom of the picture between frames
// - with bake on entry, the coming screen's bottom drawn ahead on a still frame
// - on an output that keeps its pixels, only the changed places redrawn
// - on the software renderer, images kept at the size they are drawn
// - on the software renderer, rounded rectangles kept as the pixels SDL's triangles cover (SdlPanels)
// - PNG shots and pixel read-back
// Not implemented:
// - rotation
// - texture atlases

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/display/Stage.hpp"
#include "engine/services/Services.hpp"

struct SDL_Renderer;

namespace engine {

class EventLog;
class SdlText;

class SdlRenderer {
public:
    struct Setup {
        bool software = false;          // SDL's software renderer, blitting surfaces
        std::uint32_t layerFormat = 0;  // the pixel format the software renderer blends into
        std::string assetDir;           // where the image files are
        EventLog* console = nullptr;    // where a file that cannot be drawn is told; null: SDL's log
    };
    // Draws with r (owned by the window) and text; neither may go first.
    SdlRenderer(SDL_Renderer* r, SdlText& text, const Setup& setup);
    ~SdlRenderer();
    SdlRenderer(const SdlRenderer&) = delete;
    SdlRenderer& operator=(const SdlRenderer&) = delete;

    // The content area in units; the output is letterboxed around it.
    void setContentSize(double w, double h);
    // The screen's insets, in pixels of a screen of forWidth x forHeight
    // (the output when they were measured): the picture is letterboxed
    // into what they leave, scaled with the output as it changes.
    void setInsets(const Insets& px, int forWidth, int forHeight);
    // Where the picture shows now, in output pixels: the content area
    // within the safe rectangle; black around it.
    [[nodiscard]] PixelRect pictureRect() const;

    // Draws the stage into the back buffer; present() shows it.
    void render(const Stage& stage);
    void present();
    // Draws and shows the stage if a frame changed it since it was last
    // shown, or anyway; otherwise, if idleOtherwise, takes a frame with nothing to
    // draw (idle()). True when it drew.
    bool showChanged(Stage& stage, bool anyway = false, bool idleOtherwise = true);
    // A frame with nothing to draw: moves a bounded share of the images
    // decoded ahead into their textures, so the frame that first shows them
    // has none to copy; given the stage (unchanged since it was last drawn),
    // it may also make the layer that frame left for such a frame.
    void idle(const Stage* stage = nullptr);
    // Makes an image file's texture before a frame draws it, without
    // drawing (a page's first frame making its pictures as they come);
    // false when it cannot be loaded.
    bool prepareImage(const std::string& file);
    // Whether render() may keep what stays put in a layer of its own (on
    // by default); off draws every object every frame, for comparisons.
    void setLayerCache(bool on);
    // Whether a screen's big bottom objects (each a quarter of the output
    // or more, from the bottom up) go into that layer on its first frame
    // rather than once drawn alike twice: on in the browser, off elsewhere.
    // Either way, but for the desktop's software renderer, idle() draws the
    // stage's coming bottom ahead, and a first frame whose bottom is alike
    // takes that as its layer.
    void setBakeOnEntry(bool on);
    // Whether the output keeps its pixels from one frame to the next (the
    // page's canvas does: on in the browser, off elsewhere), so that a
    // frame redraws only where it differs from the last one drawn.
    void setKeptOutput(bool on);
    // The output lost what it showed (a canvas sized anew): the next
    // frame is drawn in full.
    void forgetOutput();
    // Whether render() may take its other shortcuts (on by default): images
    // kept at the size they are drawn, opaque images copied instead of
    // blended, rounded rectangles from a texture. Each gives the pixels SDL
    // gives without it; off draws every object with SDL's plain calls, for
    // comparing the two.
    void setShortcuts(bool on);
    // How many bottom objects the last render() copied in from that layer.
    [[nodiscard]] std::size_t layeredObjects() const;
    // Whether the last render() entered a screen on the coming bottom
    // drawn ahead (Stage::comingBottom), taken as its layer.
    [[nodiscard]] bool tookComingBottom() const;
    // Whether the last render() drew only where the frame changed, over
    // what the output kept.
    [[nodiscard]] bool drewInPart() const;
    // Bytes of pixels the images hold now (their textures and copies).
    [[nodiscard]] std::size_t imageBytes() const;
    // The layer's texture lost its pixels (a device reset): draw it again.
    void dropLayer();

    // Draws the stage and gives what it drew as PNG bytes; false with a message.
    bool png(const Stage& stage, std::string& out, std::string& error);
    // What render() drew, as 0xAARRGGBB row by row; empty on failure.
    [[nodiscard]] std::vector<std::uint32_t> readPixels() const;
    [[nodiscard]] int outputWidth() const;  // pixels now
    [[nodiscard]] int outputHeight() const;

    // The content point under an output pixel, and whether it lies in the
    // content area (not in the letterbox strip).
    struct ContentPoint {
        double x = 0, y = 0;
        bool inside = false;
    };
    [[nodiscard]] ContentPoint toContent(double px, double py) const;

    [[nodiscard]] SDL_Renderer* native() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine
