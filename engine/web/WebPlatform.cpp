#include "engine/web/WebPlatform.hpp"

#include <SDL.h>
#include <SDL_mixer.h>
#include <emscripten.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <utility>

#include "engine/automation/Script.hpp"
#include "engine/display/ImageFiles.hpp"
#include "engine/sdl/SdlImages.hpp"

namespace engine {

namespace {

// How long the sound runs on after the last sound ends.
constexpr Ticks kSoundRest = msToTicks(2000);
// How long the first frame waits for the page's workers to decode its
// pictures before it decodes what is left itself.
constexpr Uint64 kFirstDecodeMs = 2000;

WebPlatform* current = nullptr;  // the one page's, for the browser's callbacks

// A picture the page's workers decoded, as IMG_Load would have made it;
// null when they have none (or are still at it: it is decoded here then).
SDL_Surface* decodedPicture(const std::string& path) {
    const browser::Decoded d = browser::decoded(path);
    if (d.state != browser::Decoded::State::Ready) return nullptr;
    int bpp = 0;
    Uint32 r, g, b, a;
    if (!SDL_PixelFormatEnumToMasks(d.format, &bpp, &r, &g, &b, &a)) return nullptr;
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, d.w, d.h, bpp, d.format);
    if (s && s->pitch != d.pitch) {
        SDL_FreeSurface(s);
        return nullptr;
    }
    if (s) browser::takeDecoded(path, s->pixels);
    return s;
}

// The files of the pictures shown now (of a dump's stage).
void shownFiles(const nlohmann::json& objects, std::vector<std::string>& out) {
    for (const auto& o : objects) {
        if (!o.value("visible", true)) continue;
        if (o.contains("file") && o["file"].is_string()) out.push_back(o["file"].get<std::string>());
        if (o.contains("children")) shownFiles(o["children"], out);
    }
}

// The renderer compiles each of its shaders the first time it draws with
// it, tens of milliseconds on a phone: compiled here, drawing into a
// texture never shown, while the first frame still waits for its pictures.
void warmShaders(SDL_Renderer* r) {
    SDL_Texture* target = SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, 1, 1);
    if (!target) return;
    SDL_Texture* was = SDL_GetRenderTarget(r);
    SDL_SetRenderTarget(r, target);
    const SDL_Rect one{0, 0, 1, 1};
    SDL_RenderFillRect(r, &one);
    // The formats the title's pictures and texts come in.
    for (const Uint32 f :
         {SDL_PIXELFORMAT_ARGB8888, SDL_PIXELFORMAT_ABGR8888, SDL_PIXELFORMAT_RGB888, SDL_PIXELFORMAT_BGR888}) {
        if (SDL_Texture* t = SDL_CreateTexture(r, f, SDL_TEXTUREACCESS_STATIC, 1, 1)) {
            SDL_RenderCopy(r, t, nullptr, &one);
            SDL_RenderFlush(r);
            SDL_DestroyTexture(t);
        }
    }
    SDL_RenderFlush(r);
    SDL_SetRenderTarget(r, was);
    SDL_DestroyTexture(target);
}

// The shape tag of the full-screen pictures nearest a content area.
std::string shapeTag(double w, double h) {
    const auto shape = nearestShape(w, h);
    return shape ? std::string(kImageShapes[*shape].tag) : std::string();
}

// Where the renderer draws the content area on the canvas, for the mirror.
OutputMap outputMap(const SdlRenderer& r) {
    const auto a = r.toContent(0, 0), b = r.toContent(1000, 0);
    const double scale = b.x > a.x ? 1000 / (b.x - a.x) : 1;
    return {-a.x * scale, -a.y * scale, scale};
}

}  // namespace

WebPlatform::WebPlatform(Engine& engine, Setup setup) : engine_(engine), setup_(std::move(setup)), sdl_(&engine.log) {}

bool WebPlatform::open(const AppIdentity& app, const ScreenFor& screenFor, std::string& error) {
    // SDL would yield to the browser after each shown frame by suspending
    // the call (asyncify), through its own code, which is left
    // uninstrumented; the browser's animation frames already give the
    // turns, so only a save's commit ever waits.
    SDL_SetHint(SDL_HINT_EMSCRIPTEN_ASYNCIFY, "0");
    // The art starts coming for the screen the page lays out, while SDL
    // opens its window (which takes a while): the same screen, most
    // likely, so the files are there when the game asks for them.
    // The game lays out in what the browser's safe-area insets leave.
    int guessW = 0, guessH = 0;
    const Insets guessInsets = browser::insets(guessW, guessH);
    if (guessW > 0 && guessH > 0) {
        const PixelRect safe = safeRect(guessW, guessH, guessInsets);
        const Screen guess = screenFor(safe.width, safe.height);
        browser::prefetchAssets(setup_.assetDir, guess.dense, shapeTag(guess.contentW, guess.contentH),
                                setup_.titlePictures);
    }
    appName_ = app.app;
    // A page shows its own icon; the window has none to load.
    AppIdentity inPage = app;
    inPage.icon.clear();
    browser::keepCanvasPixels();
    if (!sdl_.open(inPage, {std::nullopt, false, ""}, error, setup_.assetDir)) return false;
    readInsets();
    // The screen is the canvas: its CSS size times the device's pixel ratio.
    // Only the art of the density in use is downloaded, and of the
    // full-screen pictures only the shape nearest the content area.
    const PixelRect safe = sdl_.platform().device.safe();
    const Screen screen = screenFor(safe.width, safe.height);
    // The game starts on the title's files; the rest keep coming.
    for (auto& c :
         browser::fetchAssets(setup_.assetDir, screen.dense, shapeTag(screen.contentW, screen.contentH), engine_.log)) {
        coming_.emplace(std::move(c.path), c.group);
    }
    sdl_.openAudio(engine_.log, true, true);

    storage_ = std::make_unique<browser::IndexedDbStorage>(engine_.log);
    files_ = std::make_unique<MemoryFileSystem>(*storage_, browser::storedFiles(setup_.dataDir, engine_.log));
    share_ = std::make_unique<WebShare>(engine_.log, browser::openUrl);
    return true;
}

Platform WebPlatform::platform() {
    Platform p = sdl_.platform();
    // Kept to lay the picture out again after a resize.
    p.setContentArea = [this, sdlArea = p.setContentArea](double w, double h, double pixelsPerUnit) {
        contentW_ = w;
        contentH_ = h;
        sdlArea(w, h, pixelsPerUnit);
    };
    p.files = files_.get();
    p.share = share_.get();
    p.dataDir = setup_.dataDir;
    // A file on its way is there for choosing which file a picture loads.
    p.assetExists = [this, exists = p.assetExists](const std::string& file) {
        return coming_.contains(setup_.assetDir + "/" + file) || (exists && exists(file));
    };
    p.documentsDir = setup_.dataDir;
    p.device.platform = browserPlatform(browser::userAgent(), browser::userAgentPlatform(), p.device.platform);
    p.preferences = browser::systemPreferences();
    return p;
}

void WebPlatform::play(RunHooks hooks) {
    current = this;
    hooks_ = std::move(hooks);
    hooks_.shot = [this](std::string& png, std::string& err) { return sdl_.renderer().png(engine_.stage, png, err); };
    SDL_SetEventFilter(filterEvent, this);
    lastSound_ = engine_.now();
    // The title's pictures are decoded by the page's workers, side by side,
    // while the first frames wait for them; later ones as they are asked
    // for ahead.
    SdlImages::setOutside({browser::decodeAhead, decodedPicture,
                           [this](const std::string& path) { return !coming_.empty() && coming_.contains(path); }});
    std::vector<std::string> files;
    shownFiles(dumpAll(engine_, hooks_)["stage"], files);
    for (const std::string& f : files) browser::decodeAhead(setup_.assetDir + "/" + f);
    firstPictures_ = std::move(files);
    firstAsked_ = SDL_GetTicks64();
    warmShaders(sdl_.window().renderer());
    emscripten_set_main_loop([] { current->frame(); }, 0, 0);
}

// Sees every event as SDL queues it: one touch at a time (the header says
// why). A cancelled touch becomes a lost focus, on which the loop cancels
// every touch, so its button does not take it for a release. A resize lays
// the picture out at once, so touches queued behind it land where they
// should.
int WebPlatform::filterEvent(void* self, SDL_Event* ev) {
    WebPlatform& w = *static_cast<WebPlatform*>(self);
    switch (ev->type) {
        case SDL_FINGERDOWN:
            if (w.down_) return 0;
            w.down_ = true;
            w.downIsMouse_ = false;
            w.finger_ = ev->tfinger.fingerId;
            return 1;
        case SDL_FINGERMOTION: return w.down_ && !w.downIsMouse_ && ev->tfinger.fingerId == w.finger_;
        case SDL_FINGERUP: {
            if (!w.down_ || w.downIsMouse_ || ev->tfinger.fingerId != w.finger_) return 0;
            w.down_ = false;
            if (browser::touchWasCancelled(static_cast<long long>(ev->tfinger.fingerId))) {
                const Uint32 window = ev->tfinger.windowID;
                SDL_zerop(ev);
                ev->type = SDL_WINDOWEVENT;
                ev->window.windowID = window;
                ev->window.event = SDL_WINDOWEVENT_FOCUS_LOST;
            }
            return 1;
        }
        case SDL_MOUSEBUTTONDOWN:
            if (ev->button.button != SDL_BUTTON_LEFT) return 1;
            if (w.down_) return 0;
            w.down_ = true;
            w.downIsMouse_ = true;
            return 1;
        case SDL_MOUSEBUTTONUP:
            if (ev->button.button != SDL_BUTTON_LEFT) return 1;
            if (!w.down_ || !w.downIsMouse_) return 0;
            w.down_ = false;
            return 1;
        case SDL_WINDOWEVENT:
            switch (ev->window.event) {
                case SDL_WINDOWEVENT_HIDDEN:
                case SDL_WINDOWEVENT_FOCUS_LOST:
                case SDL_WINDOWEVENT_MINIMIZED: w.down_ = false; break;
                case SDL_WINDOWEVENT_RESIZED:
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                    if (w.contentW_ > 0) w.sdl_.renderer().setContentSize(w.contentW_, w.contentH_);
                    w.readInsets();
                    break;
                default: break;
            }
            return 1;
        default: return 1;
    }
}

// Whether the first frame still waits for pictures decoding in the page.
// Each one decoded goes into its texture while it waits, in frames that
// draw nothing, so the first frame shown draws the whole title at once
// from textures already made.
bool WebPlatform::firstFrameWaits() {
    if (loop_) return false;
    const bool timedOut = SDL_GetTicks64() - firstAsked_ > kFirstDecodeMs;
    bool waits = false;
    for (const std::string& f : firstPictures_) {
        const auto state = browser::decoded(setup_.assetDir + "/" + f).state;
        if (state == browser::Decoded::State::Ready) {
            sdl_.renderer().prepareImage(f);
        } else if (!timedOut && state == browser::Decoded::State::Pending) {
            waits = true;
        }
    }
    if (waits) return true;
    firstPictures_.clear();
    loop_.emplace(engine_, sdl_.window(), sdl_.renderer());
    loop_->setRefreshPaced(browser::sinceRefresh);  // turned by the page's animation frames
    return false;
}

void WebPlatform::openAudio() {
    for (const auto& [path, group] : coming_)
        if (path.ends_with(".mp3")) return;
    sdl_.audio()->openNow();  // nothing once it is open
}

// Files that came (or did not) since the last look.
void WebPlatform::takeNews() {
    if (coming_.empty()) return;
    for (const std::string& path : browser::assetNews(engine_.log)) coming_.erase(path);
}

// Whether a touch now must wait for files still coming: those of every
// screen it can lead to.
bool WebPlatform::touchWaits() const {
    if (coming_.empty()) return false;
    const int upTo = setup_.lastGroupAfter ? setup_.lastGroupAfter(engine_.scenes.current()) : INT_MAX;
    return std::any_of(coming_.begin(), coming_.end(), [&](const auto& c) { return c.second <= upTo; });
}

// Takes the queued events unless a touch (or key, or press in the mirror) among them would lead to
// a screen whose files are still coming: then they all wait, and the page
// shows so, until the files are in. What the screen shows meanwhile stays.
void WebPlatform::pumpUnlessWaiting() {
    takeNews();
    const bool pressed = !presses_.empty() || SDL_HasEvent(SDL_FINGERDOWN) || SDL_HasEvent(SDL_MOUSEBUTTONDOWN) ||
                         SDL_HasEvent(SDL_KEYDOWN);
    const bool waits = pressed && touchWaits();
    if (waits != waiting_) browser::waiting(waiting_ = waits);
    if (waits) return;
    loop_->pump();  // a page never quits itself: a quit event changes nothing
    // The screen-reader mirror's presses, as the loop's touches and keys.
    for (const std::string& id : std::exchange(presses_, {})) Mirror::press(engine_, id);
}

void WebPlatform::frame() {
    if (firstFrameWaits() || running_) return;
    // Hidden, the loop stands the game's clock still (and the page has
    // suspended the sound); it goes on from there when the page is shown
    // again, so the timers of a celebration do not all fire at once.
    const bool hidden = (SDL_GetWindowFlags(sdl_.window().native()) & SDL_WINDOW_HIDDEN) != 0;
    if (!hidden && (shown_ || SDL_HasEvents(SDL_MOUSEBUTTONDOWN, SDL_FINGERMOTION))) openAudio();
    if (contextRestored_) {
        contextRestored_ = false;
        std::string error;
        if (!sdl_.remakeRenderer(error)) {
            // Nothing to draw with: the page stops rather than draw on nothing.
            engine_.log.console("graphics: " + error);
            emscripten_cancel_main_loop();
            return;
        }
        // The loop drew with the renderer that went.
        engine_.cancelTouches();
        loop_.emplace(engine_, sdl_.window(), sdl_.renderer());
        loop_->setRefreshPaced(browser::sinceRefresh);
    }
    if (rejoin_) {
        rejoin_ = false;
        loop_->rejoinClock();
    }
    // A rotation changes the insets, not always with a resize SDL sees.
    if (browser::insetsSeen() != insetsSeen_) {
        readInsets();
        engine_.stage.markChanged();
    }
    pumpUnlessWaiting();
    if (loop_->paused()) return;
    // A canvas sized, even to its own size, is cleared: drawn in full.
    if (browser::canvasSized() != canvasSized_) {
        canvasSized_ = browser::canvasSized();
        sdl_.renderer().forgetOutput();
        engine_.stage.markChanged();
    }
    loop_->turn();
    if (auto m = mirror_.update(engine_, outputMap(sdl_.renderer()))) browser::showMirror(*m);
    // The title is up once it has been drawn: the page starts what would
    // compete with the first frame (the service worker) only then.
    if (!shown_) {
        shown_ = true;
        EM_ASM({ Module.kavessaPage.started(); });
    }

    // A running audio context costs a phone's processor even in silence
    // (a quarter of what a still title screen spends): it rests
    // once nothing has played for a while, and runs again as a sound
    // starts, or at a touch, which the page answers at once. Timed on the
    // game's clock: the time hidden is no time of silence, so a page shown
    // again in the middle of a sound wakes it, as it was.
    const Ticks now = engine_.now();
    if (Mix_Playing(-1) > 0) lastSound_ = now;
    browser::soundWanted(now - lastSound_ < kSoundRest);
}

int WebPlatform::run(const char* text) {
    auto parsed = parseScript(text ? text : "");
    if (auto* err = std::get_if<ScriptError>(&parsed)) {
        const std::string line = appName_ + ": script: " + err->message + "\n";
        std::fwrite(line.data(), 1, line.size(), stderr);
        return 2;
    }
    takeNews();  // the page runs scripts once every file is in
    openAudio();
    running_ = true;
    engine_.cancelTouches();
    const int status = engine::runScript(engine_, std::get<std::vector<Command>>(parsed), hooks_);
    std::fflush(stdout);
    running_ = false;
    rejoin_ = true;
    return status;
}

void WebPlatform::readInsets() {
    insetsSeen_ = browser::insetsSeen();
    int w = 0, h = 0;
    insets_ = browser::insets(w, h);
    insetsFor_ = {w, h};
    sdl_.setInsets(insets_, w, h);
}

std::string WebPlatform::dump() const {
    // The safe rectangle as the page lays it out now, after any rotation.
    nlohmann::json d = dumpAll(engine_, hooks_);
    const PixelRect safe = safeRect(insetsFor_.first, insetsFor_.second, insets_);
    d["safe_area"] = {{"x", safe.x}, {"y", safe.y}, {"width", safe.width}, {"height", safe.height}};
    return d.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
}

void WebPlatform::contextChanged(bool lost) {
    if (!lost) contextRestored_ = true;
}

void WebPlatform::visibilityChanged(bool hidden) {
    // A script keeps its own clock; the frame after it rejoins real time.
    if (running_ || !loop_) return;
    if (hidden) {
        loop_->pause();
    } else {
        loop_->resume();
    }
}

}  // namespace engine
