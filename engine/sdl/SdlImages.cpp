#include "engine/sdl/SdlImages.hpp"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>

#include "engine/sdl/SdlAssets.hpp"

namespace engine {

namespace {

// Files no object refers to, that came without warning, are kept up to
// this many screens' worth of pixels, one larger than the screen counting
// as one screen.
constexpr std::size_t kSpareScreens = 4;
// Copies at other sizes of images also kept at their own size go when no
// frame has drawn them for three seconds.
constexpr std::uint64_t kStaleFrames = 90;
// Decoded ahead, an image goes into its texture a share of a screen's
// worth of pixels a frame, a few milliseconds of copying: a whole screen
// on the software renderer (a copy in memory), a quarter elsewhere (OpenGL
// on a CPU rasterizer takes some four times as long over it). What only
// the next screen needs goes in a smaller share on a frame that draws: the
// frames of an animation (the success screen's stars) pay a sixteenth of
// a screen each rather than a quarter on a few of them, and the copying
// is still done in the two seconds the screen stands.
constexpr std::size_t kUploadShareSoftware = 1, kUploadShare = 4, kAheadShareDrawn = 16;

// The texture format SDL_CreateTextureFromSurface picks for a surface: its
// own where the renderer takes it, else the renderer's first with alpha if
// the surface has alpha, without if not. 0 where SDL has more to weigh
// (palettes, colour keys), or would fall back to its first format.
Uint32 pickFormat(SDL_Surface* s, const std::vector<std::uint32_t>& formats) {
    if (s->format->palette || SDL_HasColorKey(s)) return 0;
    for (Uint32 f : formats) {
        if (f == s->format->format) return f;
    }
    const bool alpha = s->format->Amask != 0;
    for (Uint32 f : formats) {
        if (!SDL_ISPIXELFORMAT_FOURCC(f) && static_cast<bool>(SDL_ISPIXELFORMAT_ALPHA(f)) == alpha) return f;
    }
    return 0;
}

SdlImages::Outside& outside() {
    static SdlImages::Outside o;
    return o;
}

}  // namespace

void SdlImages::setOutside(Outside o) { outside() = std::move(o); }

struct SdlImages::Job : SdlWorkers::Task {
    struct Want {
        Size size;
        bool magLinear = false, minLinear = true;
    };
    // What to do: set before it is queued.
    std::string path;
    std::vector<std::uint32_t> formats;
    std::vector<Want> sizes;  // on the software renderer, the sizes a large image is drawn at
    std::size_t screen = 0;   // pixels of the output: what "large" means
    bool keepOriginal = true;
    std::uint64_t asked = 0;  // the frame that asked for it
    // What came of it: set by whoever runs it.
    sdl::SurfacePtr original;  // in the texture's format when pickFormat knew it; null when dropped
    std::vector<std::pair<Size, sdl::SurfacePtr>> scaled;
    int w = 0, h = 0;
    std::string error;

    void run() override {
        sdl::SurfacePtr s(outside().take ? outside().take(path) : nullptr);
        if (!s) s = sdl::loadImage(path);
        if (!s) {
            error = IMG_GetError();
            return;
        }
        w = s->w;
        h = s->h;
        // Converted as SDL_CreateTextureFromSurface converts it, so the
        // texture is made from it as it is.
        if (const Uint32 f = pickFormat(s.get(), formats); f && f != s->format->format) {
            sdl::SurfacePtr c(SDL_ConvertSurfaceFormat(s.get(), f, 0));
            if (c) s = std::move(c);
        }
        const bool large = static_cast<std::size_t>(w) * h > screen && !sizes.empty();
        bool allScaled = large;
        for (const Want& want : sizes) {
            if (!large) break;
            const Size z = want.size;
            const bool magnified = static_cast<double>(z.w) * z.h > static_cast<double>(w) * h;
            // SDL scales smoothly straight into a surface of the same
            // format when it draws a linear-filtered image unblended; a
            // blended draw scales into such a surface first, then blends.
            if (z.w <= 0 || z.h <= 0 || (z.w == w && z.h == h) || !(magnified ? want.magLinear : want.minLinear) ||
                s->format->BytesPerPixel != 4 || s->format->palette) {
                allScaled = false;
                continue;
            }
            sdl::SurfacePtr d(SDL_CreateRGBSurfaceWithFormat(0, z.w, z.h, 32, s->format->format));
            if (!d || SDL_SoftStretchLinear(s.get(), nullptr, d.get(), nullptr) != 0) {
                allScaled = false;
                continue;
            }
            scaled.emplace_back(z, std::move(d));
        }
        if (!allScaled || keepOriginal) original = std::move(s);
    }
};

struct SdlImages::Entry {
    // Decoded pixels on their way into a texture, some rows a frame.
    struct Staged {
        SDL_Surface* from = nullptr;  // the job's
        sdl::TexturePtr tex;
        int rows = 0;  // copied in so far
    };
    struct Sized {
        Size size;
        int flip = 0;
        sdl::TexturePtr tex;
        std::uint64_t lastDrawn = 0;
    };
    std::shared_ptr<Job> job;  // a decode asked for and not yet taken
    bool failed = false;       // cannot be loaded: never tried again
    std::string error;         // why
    bool told = false;         // the failure was said
    bool known = false;        // decoded once: w, h and opaque are its own
    int w = 0, h = 0;
    bool opaque = false;
    sdl::TexturePtr original;  // at its own size; none for a large image kept only at its drawn sizes
    std::vector<Sized> sized;
    std::vector<Job::Want> wanted;  // sizes the stage refers to it at this frame
    std::uint64_t lastRef = 0;      // the last frame the stage referred to it
    std::uint64_t lastNear = 0;     // the last frame the drawn tree referred to it
    bool warned = false;            // its last decode was asked for before a frame needed it
    std::vector<Staged> staged;     // the job's surfaces, original first, in their textures so far
    bool staging = false;

    [[nodiscard]] std::size_t bytes() const {
        std::size_t b = original ? texBytes(w, h) : 0;
        for (const Sized& z : sized) b += texBytes(z.size.w, z.size.h);
        return b;
    }
};

SdlImages::SdlImages(SDL_Renderer* r, bool software, SdlWorkers& workers)
    : renderer_(r), software_(software), workers_(workers) {
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(r, &info) == 0)
        formats_.assign(info.texture_formats, info.texture_formats + info.num_texture_formats);
}

SdlImages::~SdlImages() = default;

void SdlImages::setOutput(int w, int h) {
    outW_ = w;
    outH_ = h;
}

void SdlImages::beginFrame(std::uint64_t frame) { frame_ = frame; }

void SdlImages::refer(const std::string& file, Size drawn, bool magLinear, bool minLinear, bool ahead) {
    Entry& e = entries_[file];
    if (e.lastRef != frame_) e.wanted.clear();
    e.lastRef = frame_;
    if (!ahead) e.lastNear = frame_;
    if (software_ && std::find_if(e.wanted.begin(), e.wanted.end(),
                                  [&](const Job::Want& w) { return w.size == drawn; }) == e.wanted.end()) {
        e.wanted.push_back({drawn, magLinear, minLinear});
    }
}

void SdlImages::submit(Entry& e, const std::string& file, bool ahead) {
    auto j = std::make_shared<Job>();
    j->path = dir_ + "/" + file;
    j->formats = formats_;
    j->screen = static_cast<std::size_t>(outW_) * outH_;
    if (software_) j->sizes = e.wanted;
    j->keepOriginal = !software_;
    j->asked = frame_;
    e.job = j;
    e.warned = ahead;
    if (ahead && outside().ahead) outside().ahead(j->path);
    workers_.push(j);
}

void SdlImages::prefetch(bool ahead) {
    if (ahead && std::any_of(entries_.begin(), entries_.end(),
                             [this](const auto& f) { return f.second.lastNear == frame_ && f.second.job; })) {
        return;
    }
    for (auto& [file, e] : entries_) {
        if (e.lastRef != frame_ || e.failed || e.job || coming(file)) continue;
        bool missing = !e.known;
        if (e.known && !e.original) {
            // Kept only at its drawn sizes: a size it has not been made at.
            for (const auto& want : e.wanted) {
                const bool have = std::any_of(e.sized.begin(), e.sized.end(),
                                              [&](const Entry::Sized& z) { return z.size == want.size && !z.flip; });
                missing |= !have;
            }
        }
        if (!missing) continue;
        submit(e, file, true);
    }
}

// The textures for a decoded job's surfaces, made empty: filled by rows
// with SDL_UpdateTexture, they hold what SDL_CreateTextureFromSurface
// makes of a surface already in the texture's format. A surface SDL would
// convert its own way is made into its texture at once.
bool SdlImages::stage(Entry& e) {
    const Job& j = *e.job;
    if (!j.error.empty() || (!j.original && j.scaled.empty())) {
        e.failed = true;
        e.error = j.error;
        return false;
    }
    e.staging = true;
    e.staged.clear();
    auto add = [&](SDL_Surface* s) {
        Entry::Staged st;
        st.from = s;
        const bool direct = std::find(formats_.begin(), formats_.end(), s->format->format) != formats_.end() &&
                            !s->format->palette && !SDL_HasColorKey(s);
        if (direct) {
            st.tex.reset(SDL_CreateTexture(renderer_, s->format->format, SDL_TEXTUREACCESS_STATIC, s->w, s->h));
        } else {
            st.tex.reset(SDL_CreateTextureFromSurface(renderer_, s));
            st.rows = s->h;
        }
        e.staged.push_back(std::move(st));
    };
    if (j.original) add(j.original.get());
    for (const auto& [z, surface] : j.scaled) add(surface.get());
    return true;
}

// Copies rows of the staged surfaces into their textures, up to budget
// bytes; true when all are in.
bool SdlImages::fill(Entry& e, std::size_t& budget) {
    for (Entry::Staged& st : e.staged) {
        if (!st.tex) continue;
        SDL_Surface* s = st.from;
        const std::size_t rowBytes = static_cast<std::size_t>(s->w) * 4;
        while (st.rows < s->h) {
            if (budget < rowBytes) return false;
            const int n =
                static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(s->h - st.rows), budget / rowBytes));
            const SDL_Rect r{0, st.rows, s->w, n};
            SDL_UpdateTexture(st.tex.get(), &r,
                              static_cast<Uint8*>(s->pixels) + static_cast<std::ptrdiff_t>(st.rows) * s->pitch,
                              s->pitch);
            st.rows += n;
            budget -= static_cast<std::size_t>(n) * rowBytes;
        }
    }
    return true;
}

// The staged textures become the entry's; the job is done with.
void SdlImages::adopt(Entry& e) {
    const Job& j = *e.job;
    e.known = true;
    e.w = j.w;
    e.h = j.h;
    std::size_t i = 0;
    auto opaqueOf = [](SDL_Texture* t) {
        Uint32 format = 0;
        SDL_QueryTexture(t, &format, nullptr, nullptr, nullptr);
        return !SDL_ISPIXELFORMAT_ALPHA(format);
    };
    if (j.original) {
        e.original = std::move(e.staged[i++].tex);
        if (e.original) e.opaque = opaqueOf(e.original.get());
        if (e.original && onMade_) onMade_(e.original.get());
    }
    for (const auto& [z, surface] : j.scaled) {
        sdl::TexturePtr t = std::move(e.staged[i++].tex);
        if (!t) continue;
        if (onMade_) onMade_(t.get());
        e.opaque = opaqueOf(t.get());
        const Size size = z;
        std::erase_if(e.sized, [&](const Entry::Sized& c) { return c.size == size && !c.flip; });
        e.sized.push_back({z, 0, std::move(t), frame_});
    }
    e.staged.clear();
    e.staging = false;
    e.job.reset();
    if (!e.original && e.sized.empty()) {
        e.failed = true;
        e.error = SDL_GetError();
    }
}

void SdlImages::finish(Entry& e) {
    // Warned: asked for by an earlier frame than the one that needs it,
    // and decoded by then.
    if (e.job->asked == frame_ || !workers_.finished(e.job)) {
        e.warned = false;
        // While it decodes, the software renderer carries out what it was
        // asked to draw so far. (OpenGL would only hand it on, and then
        // have to finish it before taking the new texture.)
        if (software_) SDL_RenderFlush(renderer_);
    }
    workers_.take(e.job);
    if (!e.staging && !stage(e)) {
        e.job.reset();
        return;
    }
    std::size_t all = static_cast<std::size_t>(-1);
    fill(e, all);
    adopt(e);
}

bool SdlImages::upload(bool ahead, bool drawn) {
    std::size_t budget = texBytes(outW_, outH_) / (software_        ? kUploadShareSoftware
                                                   : ahead && drawn ? kAheadShareDrawn
                                                                    : kUploadShare);
    bool moved = false;
    for (auto& [file, e] : entries_) {
        if (!e.job || !workers_.finished(e.job) || (!ahead && e.lastNear != frame_)) continue;
        moved = true;
        if (!e.staging && !stage(e)) {
            e.job.reset();
            continue;
        }
        if (!fill(e, budget)) return true;
        adopt(e);
    }
    return moved;
}

bool SdlImages::coming(const std::string& file) const {
    return outside().coming && outside().coming(dir_ + "/" + file);
}

SdlImages::Entry& SdlImages::load(const std::string& file) {
    Entry& e = entries_[file];
    e.lastRef = frame_;
    if (!e.failed && !e.job && !e.known && !coming(file)) submit(e, file, false);
    if (e.job) finish(e);
    return e;
}

bool SdlImages::make(const std::string& file) {
    const Entry& e = load(file);
    return !e.failed && (e.known || e.job);
}

SdlImages::Found SdlImages::get(const std::string& file, Size drawn, int flip, std::string& error) {
    Entry& e = load(file);
    if (!e.known && !e.job && !e.failed) return {};  // still coming: drawn once it is in
    if (e.failed) {
        // Said once, by the first frame that needs it, whoever tried to decode it.
        if (!e.told) error = e.error.empty() ? "cannot be read" : e.error;
        e.told = true;
        return {};
    }
    for (Entry::Sized& z : e.sized) {
        if (z.size == drawn && z.flip == flip) {
            z.lastDrawn = frame_;
            return {z.tex.get(), e.w, e.h, e.opaque, true};
        }
    }
    if (!e.original) {
        // Wanted at a size it was not made at: its own size as well.
        submit(e, file, false);
        e.job->keepOriginal = true;
        e.job->sizes.clear();
        finish(e);
        if (e.failed || !e.original) return {};
    }
    return {e.original.get(), e.w, e.h, e.opaque, false};
}

std::optional<SdlImages::Facts> SdlImages::known(const std::string& file) const {
    auto it = entries_.find(file);
    if (it == entries_.end() || !it->second.known || it->second.failed) return std::nullopt;
    return Facts{it->second.w, it->second.h, it->second.opaque};
}

bool SdlImages::ready(const std::string& file, Size drawn, int flip) const {
    auto it = entries_.find(file);
    if (it == entries_.end()) return false;
    const Entry& e = it->second;
    if (!e.known || e.failed || e.job) return false;
    return e.original || std::any_of(e.sized.begin(), e.sized.end(),
                                     [&](const Entry::Sized& z) { return z.size == drawn && z.flip == flip; });
}

void SdlImages::keep(const std::string& file, Size drawn, int flip, sdl::TexturePtr copy) {
    auto it = entries_.find(file);
    if (it == entries_.end() || !copy) return;
    it->second.sized.push_back({drawn, flip, std::move(copy), frame_});
}

void SdlImages::sweep() {
    const std::size_t screen = texBytes(outW_, outH_);
    std::size_t total = 0;
    for (auto it = entries_.begin(); it != entries_.end();) {
        Entry& e = it->second;
        // Copies of an image it can be made again from, long undrawn.
        if (e.original) {
            std::erase_if(e.sized, [this](const Entry::Sized& z) { return frame_ - z.lastDrawn > kStaleFrames; });
        }
        const bool spare = e.lastRef != frame_ && !e.job && !e.failed;
        // What came with warning will most likely come with warning again.
        if (spare && e.warned) {
            doomed_.push_back(std::move(e));
            it = entries_.erase(it);
            continue;
        }
        if (spare) total += std::min(e.bytes(), screen);
        ++it;
    }
    const std::size_t budget = kSpareScreens * screen;
    if (total <= budget) return;
    // Over budget (seldom): the longest unused first; among those left
    // together, the largest.
    std::vector<std::unordered_map<std::string, Entry>::iterator> spare;
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        const Entry& e = it->second;
        if (e.lastRef != frame_ && !e.job && !e.failed) spare.push_back(it);
    }
    std::sort(spare.begin(), spare.end(), [](const auto& a, const auto& b) {
        if (a->second.lastRef != b->second.lastRef) return a->second.lastRef < b->second.lastRef;
        if (a->second.bytes() != b->second.bytes()) return a->second.bytes() > b->second.bytes();
        return a->first < b->first;
    });
    for (auto it : spare) {
        if (total <= budget) break;
        total -= std::min(it->second.bytes(), screen);
        doomed_.push_back(std::move(it->second));
        entries_.erase(it);
    }
}

void SdlImages::release() {
    // Giving a large picture's pages back takes a millisecond or more: a
    // screen's worth a frame.
    std::size_t freed = 0;
    const std::size_t screen = texBytes(outW_, outH_);
    while (!doomed_.empty() && freed < screen) {
        freed += doomed_.back().bytes();
        doomed_.pop_back();
    }
}

std::size_t SdlImages::bytes() const {
    std::size_t b = 0;
    for (const auto& [file, e] : entries_) b += e.bytes();
    for (const Entry& e : doomed_) b += e.bytes();
    return b;
}

}  // namespace engine
