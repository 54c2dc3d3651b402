#pragma once
// The renderer's image files, as textures.
//
// Decoding a large PNG or JPEG takes longer than a frame, so files are
// decoded on worker threads: ahead of the frame that shows them where the
// stage shows them coming (an object not yet visible or still transparent,
// a scene fading in), and side by side where one frame needs several. A
// frame that needs a file not decoded yet decodes it itself or waits for
// the worker on it; what it draws does not depend on who decoded it.
// Each texture is the one SDL_image and SDL_CreateTextureFromSurface make.
//
// On the software renderer an image larger than the screen is kept only at
// the sizes it is drawn (scaled the way SDL scales it when drawing), not
// also at its own size, which it is never drawn at.
//
// Files no object of the stage refers to any longer are freed: at once
// those that came with warning (the next visit most likely warns again),
// the others beyond a fixed budget, the longest unused first.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/sdl/SdlHandles.hpp"
#include "engine/sdl/SdlWorkers.hpp"

struct SDL_Renderer;
struct SDL_Surface;

namespace engine {

class SdlImages {
public:
    struct Size {
        int w = 0, h = 0;
        friend bool operator==(const Size&, const Size&) = default;
    };
    // What a draw needs of a file: the texture to draw, the image's own
    // size and whether it has no alpha channel. sized: the texture is a
    // copy at the size (and mirroring) asked for.
    struct Found {
        SDL_Texture* tex = nullptr;
        int imageW = 0, imageH = 0;
        bool opaque = false;
        bool sized = false;
    };

    // software: SDL's software renderer, where large images are kept at
    // their drawn size. workers decode ahead (and, with no threads, when a
    // frame needs a file); they must outlive this.
    SdlImages(SDL_Renderer* r, bool software, SdlWorkers& workers);
    ~SdlImages();
    SdlImages(const SdlImages&) = delete;
    SdlImages& operator=(const SdlImages&) = delete;

    void setAssetDir(const std::string& dir) { dir_ = dir; }

    // Decoding done outside the process's threads (the browser's workers):
    // ahead(path) is told of each file decoded ahead, take(path) gives its
    // surface when one was decoded (as IMG_Load gives it), else null, and
    // the file is decoded here as always. Either may be empty.
    // coming(path): the file is still on its way (a page downloading it):
    // it is not tried, so not taken for one that cannot be loaded.
    struct Outside {
        std::function<void(const std::string&)> ahead;
        std::function<SDL_Surface*(const std::string&)> take;
        std::function<bool(const std::string&)> coming;
    };
    static void setOutside(Outside outside);
    // The output's size in pixels: what "larger than the screen" means.
    void setOutput(int w, int h);

    // A frame begins: every file the stage refers to is named, with a size
    // it is drawn at and whether SDL scales it smoothly there (linear);
    // ahead: only by objects of a screen that may come next.
    void beginFrame(std::uint64_t frame);
    void refer(const std::string& file, Size drawn, bool magLinear, bool minLinear, bool ahead = false);
    // Starts decoding what was referred to and is not at hand; what only
    // a screen that may come next refers to, only with ahead, and only once
    // what the drawn objects refer to is all in textures.
    void prefetch(bool ahead = false);

    // The texture of a file to draw at size drawn, mirrored by flip (SDL's
    // flags): a copy made at that size when there is one, else the image
    // at its own size. Null when it cannot be loaded; error says why, the
    // first time only.
    Found get(const std::string& file, Size drawn, int flip, std::string& error);
    // What is known of a file without loading it: false until it is
    // decoded, or when it cannot be.
    struct Facts {
        int w = 0, h = 0;
        bool opaque = false;
    };
    [[nodiscard]] std::optional<Facts> known(const std::string& file) const;
    // Whether get() would find the file's texture for that size and
    // mirroring made already, with nothing left to decode or copy in.
    [[nodiscard]] bool ready(const std::string& file, Size drawn, int flip) const;
    // Keeps a copy of a file's image made at a size (and mirroring), for
    // get() to find; those of images kept at their own size too go when
    // no frame has drawn them for a while.
    void keep(const std::string& file, Size drawn, int flip, sdl::TexturePtr copy);

    // Makes a file's texture now, before any frame draws it (a page's
    // first frame, whose pictures come decoded from outside while it
    // waits): false when it cannot be loaded. Frames that draw it find it
    // made.
    bool make(const std::string& file);

    // Picks what no object referred to, beyond the budget, to be freed:
    // release() frees it a little a frame.
    void sweep();
    void release();
    // Moves some of what was decoded ahead into textures, after a frame's
    // drawing, so the frame that shows it has nothing left to copy; what
    // only a screen that may come next refers to, only with ahead, and in
    // a smaller share of a frame that drew (an animation's) than of one
    // with nothing to draw. False when there was nothing to move.
    bool upload(bool ahead = true, bool drawn = false);

    // Called with each texture made from a decoded image.
    void onMade(std::function<void(SDL_Texture*)> f) { onMade_ = std::move(f); }

    // Bytes of pixels held now.
    [[nodiscard]] std::size_t bytes() const;

private:
    struct Job;
    struct Entry;

    void submit(Entry& e, const std::string& file, bool ahead);
    bool stage(Entry& e);
    bool fill(Entry& e, std::size_t& budget);
    void adopt(Entry& e);
    void finish(Entry& e);
    // The file's entry, referred to this frame, its texture made now (decoded
    // here if no worker has it) unless it failed.
    Entry& load(const std::string& file);
    [[nodiscard]] bool coming(const std::string& file) const;
    static std::size_t texBytes(int w, int h) { return static_cast<std::size_t>(w) * h * 4; }

    SDL_Renderer* renderer_;
    bool software_;
    std::string dir_;
    int outW_ = 0, outH_ = 0;
    std::uint64_t frame_ = 0;
    std::vector<std::uint32_t> formats_;  // the renderer's texture formats, as SDL picks them
    std::function<void(SDL_Texture*)> onMade_;
    std::unordered_map<std::string, Entry> entries_;
    std::vector<Entry> doomed_;  // picked by sweep, not yet freed
    SdlWorkers& workers_;
};

}  // namespace engine
