// Kavessa Trivia in the browser: the entry point. Opens the SDL platform
// on the page's canvas, fetches the art of the screen's density, adds the
// browser's parts (engine/web/), boots the game and gives the frame to the
// browser's animation frames: each one pumps the events and takes a turn
// of the loop, which draws only after a frame that changed the stage.
// window.kavessa.run and .dump (page.js) call the exports at the end.

#include <SDL.h>
#include <SDL_mixer.h>
#include <emscripten.h>

#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "engine/Engine.hpp"
#include "engine/automation/Runner.hpp"
#include "engine/automation/Script.hpp"
#include "engine/display/ImageFiles.hpp"
#include "engine/sdl/SdlImages.hpp"
#include "engine/sdl/SdlLoop.hpp"
#include "engine/sdl/SdlPlatform.hpp"
#include "engine/web/Browser.hpp"
#include "engine/web/MemoryFiles.hpp"
#include "engine/web/WebShare.hpp"
#include "game/boot.hpp"
#include "game/config.hpp"

namespace {

constexpr const char* kAssetDir = "/assets";
// The save boxes' folder: only a name, the key of its stored record.
constexpr const char* kDataDir = "/kavessa-trivia";
// How long the sound runs on after the last sound ends.
constexpr Uint64 kSoundRestMs = 2000;
// How long the first frame waits for the page's workers to decode its
// pictures before it decodes what is left itself.
constexpr Uint64 kFirstDecodeMs = 2000;
// The title's full-screen pictures (backdrop, title art, photo): the
// first frame's long decodes, started as their bytes arrive rather than
// after the boot. Only a head start: a name missing here is decoded once
// the title asks for it, as every other picture is.
const std::vector<std::string> kTitlePictures = {"startPage.png", "title.png", "lorvik5.jpg"};

struct Web {
    engine::Engine eng;
    engine::SdlPlatform sdl{&eng.log};
    std::unique_ptr<engine::browser::IndexedDbStorage> storage;
    std::unique_ptr<engine::MemoryFileSystem> files;
    std::unique_ptr<engine::WebShare> share;
    std::unique_ptr<kavessa::Session> session;
    std::optional<engine::SdlLoop> loop;
    double contentW = 0, contentH = 0;

    // Set between frames (by events and the page), acted on in the next
    // frame, where nothing of the game is half-way through a handler.
    bool hidden = false;
    bool restart = false;  // the loop starts again from the game's own time
    bool contextLost = false, contextRestored = false;
    bool running = false;  // a script is running on the virtual clock
    bool shown = false;    // the first frame has been drawn

    // The one touch there may be: a finger or the mouse button.
    bool down = false, downIsMouse = false;
    SDL_FingerID finger = 0;

    Uint64 lastSound = 0;  // SDL ticks when a sound last played

    // The first frame's pictures, decoding in the page's workers, and when
    // they were asked for; empty once the first frame may be drawn.
    std::vector<std::string> firstPictures;
    Uint64 firstAsked = 0;

    void newLoop() { loop.emplace(eng, sdl.window(), sdl.renderer()); }

    // The sound device (an audio context, the sounds decoded) opens after
    // the first frame: nothing is heard before the first touch anyway. A
    // touch already waiting opens it at once, so its click is not lost.
    void openAudio() { sdl.audio()->openNow(); }  // nothing once it is open
};

Web* web = nullptr;

// Sees every event as SDL queues it. One touch at a time: a second finger
// (or the mouse) is dropped with all its phases while one is down. A
// cancelled touch becomes a lost focus, on which the loop cancels every
// touch, so its button does not take it for a release. A resize lays the
// picture out at once, so touches queued behind it land where they should.
int filterEvent(void* data, SDL_Event* ev) {
    Web& w = *static_cast<Web*>(data);
    switch (ev->type) {
        case SDL_FINGERDOWN:
            if (w.down) return 0;
            w.down = true;
            w.downIsMouse = false;
            w.finger = ev->tfinger.fingerId;
            return 1;
        case SDL_FINGERMOTION: return w.down && !w.downIsMouse && ev->tfinger.fingerId == w.finger;
        case SDL_FINGERUP: {
            if (!w.down || w.downIsMouse || ev->tfinger.fingerId != w.finger) return 0;
            w.down = false;
            if (engine::browser::touchWasCancelled(static_cast<long long>(ev->tfinger.fingerId))) {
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
            if (w.down) return 0;
            w.down = true;
            w.downIsMouse = true;
            return 1;
        case SDL_MOUSEBUTTONUP:
            if (ev->button.button != SDL_BUTTON_LEFT) return 1;
            if (!w.down || !w.downIsMouse) return 0;
            w.down = false;
            return 1;
        case SDL_WINDOWEVENT:
            switch (ev->window.event) {
                case SDL_WINDOWEVENT_HIDDEN:
                    w.hidden = true;
                    w.down = false;
                    break;
                case SDL_WINDOWEVENT_SHOWN:
                    if (w.hidden) w.restart = true;
                    w.hidden = false;
                    break;
                case SDL_WINDOWEVENT_FOCUS_LOST:
                case SDL_WINDOWEVENT_MINIMIZED: w.down = false; break;
                case SDL_WINDOWEVENT_RESIZED:
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                    if (w.contentW > 0) w.sdl.renderer().setContentSize(w.contentW, w.contentH);
                    break;
                default: break;
            }
            return 1;
        default: return 1;
    }
}

// A picture the page's workers decoded, as IMG_Load would have made it;
// null when they have none (or are still at it: it is decoded here then).
SDL_Surface* decodedPicture(const std::string& path) {
    const engine::browser::Decoded d = engine::browser::decoded(path);
    if (d.state != engine::browser::Decoded::State::Ready) return nullptr;
    int bpp = 0;
    Uint32 r, g, b, a;
    if (!SDL_PixelFormatEnumToMasks(d.format, &bpp, &r, &g, &b, &a)) return nullptr;
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, d.w, d.h, bpp, d.format);
    if (s && s->pitch != d.pitch) {
        SDL_FreeSurface(s);
        return nullptr;
    }
    if (s) engine::browser::takeDecoded(path, s->pixels);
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

// Whether the first frame still waits for pictures decoding in the page.
// Each one decoded goes into its texture while it waits, in frames that
// draw nothing, so the first frame shown draws the whole title at once
// from textures already made.
bool firstFrameWaits(Web& w) {
    if (w.firstPictures.empty()) return false;
    const bool timedOut = SDL_GetTicks64() - w.firstAsked > kFirstDecodeMs;
    bool waits = false;
    for (const std::string& f : w.firstPictures) {
        const auto state = engine::browser::decoded(std::string(kAssetDir) + "/" + f).state;
        if (state == engine::browser::Decoded::State::Ready) {
            w.sdl.renderer().prepareImage(f);
        } else if (!timedOut && state == engine::browser::Decoded::State::Pending) {
            waits = true;
        }
    }
    if (waits) return true;
    w.firstPictures.clear();
    // The game's clock starts with the first frame.
    w.newLoop();
    return false;
}

void frame() {
    Web& w = *web;
    if (firstFrameWaits(w)) return;
    // Hidden, the game's clock stands still (and the page has suspended
    // the sound); it goes on from there when the page is shown again, so
    // the timers of a celebration do not all fire at once.
    if (w.running || w.hidden) return;
    if (w.shown || SDL_HasEvents(SDL_MOUSEBUTTONDOWN, SDL_FINGERMOTION)) w.openAudio();
    if (w.contextRestored) {
        w.contextRestored = false;
        std::string error;
        if (!w.sdl.remakeRenderer(error)) {
            // Nothing to draw with: the page stops rather than draw on nothing.
            w.eng.log.console("graphics: " + error);
            emscripten_cancel_main_loop();
            return;
        }
        w.restart = true;
    }
    if (w.restart) {
        w.restart = false;
        w.eng.cancelTouches();
        w.newLoop();
    }
    w.loop->pump();  // a page never quits itself: a quit event changes nothing
    w.loop->turn();
    // The title is up once it has been drawn: the page starts what would
    // compete with the first frame (the service worker) only then.
    if (!w.shown) {
        w.shown = true;
        EM_ASM({ Module.kavessaPage.started(); });
    }

    // A running audio context costs a phone's processor even in silence
    // (a quarter of what a still title screen spends): it rests
    // once nothing has played for a while, and runs again as a sound
    // starts, or at a touch, which the page answers at once.
    const Uint64 now = SDL_GetTicks64();
    if (Mix_Playing(-1) > 0) w.lastSound = now;
    engine::browser::soundWanted(now - w.lastSound < kSoundRestMs);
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

engine::RunHooks hooks() {
    Web& w = *web;
    engine::RunHooks h;
    h.meta = w.session->meta();
    h.state = [&w] { return kavessa::stateJson(w.session->game()); };
    h.shot = [&w](const std::string& path, std::string& err) {
        return w.sdl.renderer().savePng(w.eng.stage, path, err);
    };
    return h;
}

int start() {
    web = new Web;  // lives as long as the page
    Web& w = *web;
    // The page's dump shows everything since launch, as a scripted run's does.
    w.eng.log.setRecording(true);
    // SDL would yield to the browser after each shown frame by suspending
    // the call (asyncify), through its own code, which is left
    // uninstrumented; the browser's animation frames already give the
    // turns, so only a save's commit ever waits.
    SDL_SetHint(SDL_HINT_EMSCRIPTEN_ASYNCIFY, "0");
    // The art starts coming for the screen the page lays out, while SDL
    // opens its window (which takes a while): the same screen, most
    // likely, so the files are there when the game asks for them.
    int guessW = 0, guessH = 0;
    engine::browser::canvasPixels(guessW, guessH);
    if (guessW > 0 && guessH > 0) {
        const kavessa::Display guess = kavessa::displayFor(guessW, guessH);
        const auto guessShape = engine::nearestShape(guess.area.width, guess.area.height);
        engine::browser::prefetchAssets(!guess.imageSuffix.empty(),
                                        guessShape ? std::string(engine::kImageShapes[*guessShape].tag) : std::string(),
                                        kTitlePictures);
    }
    std::string error;
    if (!w.sdl.open(kavessa::identity(), {std::nullopt, false, ""}, error, kAssetDir)) {
        std::cerr << "kavessa-trivia: " << error << "\n";
        return 1;
    }
    // The screen is the canvas: its CSS size times the device's pixel ratio.
    const int pw = w.sdl.window().pixelWidth(), ph = w.sdl.window().pixelHeight();
    const kavessa::Display display = kavessa::displayFor(pw, ph);
    // Only the art of the density in use is downloaded, and of the
    // full-screen pictures only the shape nearest the content area.
    const auto shape = engine::nearestShape(display.area.width, display.area.height);
    engine::browser::fetchAssets(kAssetDir, !display.imageSuffix.empty(),
                                 shape ? std::string(engine::kImageShapes[*shape].tag) : std::string(), w.eng.log);
    w.sdl.openAudio(w.eng.log, true, true);

    w.storage = std::make_unique<engine::browser::IndexedDbStorage>(w.eng.log);
    w.files = std::make_unique<engine::MemoryFileSystem>(*w.storage, engine::browser::storedFiles(kDataDir, w.eng.log));
    w.share = std::make_unique<engine::WebShare>(w.eng.log, engine::browser::openUrl);

    engine::Platform platform = w.sdl.platform();
    platform.files = w.files.get();
    platform.share = w.share.get();
    platform.dataDir = kDataDir;
    platform.documentsDir = kDataDir;
    platform.device.platform = engine::browserPlatform(engine::browser::userAgent(),
                                                       engine::browser::userAgentPlatform(), platform.device.platform);
    w.session = kavessa::boot(w.eng, platform, {});
    w.contentW = w.session->display.area.width;
    w.contentH = w.session->display.area.height;

    SDL_SetEventFilter(filterEvent, &w);
    w.lastSound = SDL_GetTicks64();
    w.newLoop();
    // The title's pictures are decoded by the page's workers, side by side,
    // while the first frames wait for them; later ones as they are asked
    // for ahead.
    engine::SdlImages::setOutside({engine::browser::decodeAhead, decodedPicture});
    std::vector<std::string> files;
    shownFiles(engine::dumpAll(w.eng, hooks())["stage"], files);
    for (const std::string& f : files) engine::browser::decodeAhead(std::string(kAssetDir) + "/" + f);
    w.firstPictures = std::move(files);
    w.firstAsked = SDL_GetTicks64();
    warmShaders(w.sdl.window().renderer());
    emscripten_set_main_loop(frame, 0, 0);
    return 0;
}

}  // namespace

extern "C" {

// Runs a script on the virtual clock, as --script does; the exit status.
// A bad line is named on standard error and nothing runs.
EMSCRIPTEN_KEEPALIVE int kavessa_run(const char* text) {
    if (!web || !web->session) return 1;
    Web& w = *web;
    auto parsed = engine::parseScript(text ? text : "");
    if (auto* err = std::get_if<engine::ScriptError>(&parsed)) {
        std::cerr << "kavessa-trivia: script: " << err->message << "\n";
        return 2;
    }
    w.openAudio();
    w.running = true;
    w.eng.cancelTouches();
    const int status = engine::runScript(w.eng, std::get<std::vector<engine::Command>>(parsed), hooks());
    std::cout << std::flush;
    w.running = false;
    // Real time goes on from where the script left the clock.
    w.restart = true;
    return status;
}

// The same JSON as the dump command; valid until the next call.
EMSCRIPTEN_KEEPALIVE const char* kavessa_dump() {
    static std::string text;
    if (!web || !web->session) return "null";
    text = engine::dumpAll(web->eng, hooks()).dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
    return text.c_str();
}

// The page's WebGL context went (lost 1) or came back (lost 0).
EMSCRIPTEN_KEEPALIVE void kavessa_context(int lost) {
    if (!web) return;
    web->contextLost = lost != 0;
    if (!lost) web->contextRestored = true;
}

}  // extern "C"

int main() {
    try {
        return start();
    } catch (const std::exception& e) {
        std::cerr << "kavessa-trivia: " << e.what() << "\n";
    }
    return 1;
}
