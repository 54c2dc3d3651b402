// Kavessa Trivia in the browser: the entry point. Opens the browser
// platform on the page's canvas (engine/web/WebPlatform), boots the game
// and hands the frame to the browser. window.kavessa.run and .dump
// (page.js) call the exports at the end.

#include <emscripten.h>

#include <cstdio>

#include "engine/web/WebPlatform.hpp"
#include "game/boot.hpp"
#include "game/config.hpp"
#include "game/shell/SceneFlow.hpp"

namespace {

engine::WebPlatform* page = nullptr;

int start() {
    // Both live as long as the page.
    auto* eng = new engine::Engine;
    // The save boxes' folder is only a name, the key of its stored record.
    // The title's full-screen pictures are the first frame's long decodes.
    // A touch waits for the files of the screens it can lead to.
    auto* web = new engine::WebPlatform(
        *eng, {"/assets", "/kavessa-trivia", {"startPage.png", "title.png", "lorvik5.jpg"}, kavessa::lastGroupAfter});
    // The page's dump shows everything since launch, as a scripted run's does.
    eng->log.setRecording(true);
    std::string error;
    const auto screenFor = [](int w, int h) {
        const kavessa::Display d = kavessa::displayFor(w, h);
        return engine::WebPlatform::Screen{d.area.width, d.area.height, !d.imageSuffix.empty()};
    };
    if (!web->open(kavessa::identity(), screenFor, error)) {
        std::fprintf(stderr, "kavessa-trivia: %s\n", error.c_str());
        return 1;
    }
    static auto session = kavessa::boot(*eng, web->platform(), {});
    engine::RunHooks hooks;
    hooks.meta = session->meta();
    hooks.state = [] { return kavessa::stateJson(session->game()); };
    web->play(hooks);
    page = web;  // the exports answer from here on
    return 0;
}

}  // namespace

extern "C" {

// Runs a script on the virtual clock, as --script does; the exit status.
// A bad line is named on standard error and nothing runs.
EMSCRIPTEN_KEEPALIVE int kavessa_run(const char* text) { return page ? page->run(text) : 1; }

// The same JSON as the dump command; valid until the next call.
EMSCRIPTEN_KEEPALIVE const char* kavessa_dump() {
    static std::string text;
    if (!page) return "null";
    text = page->dump();
    return text.c_str();
}

// A button pressed in the page's screen-reader mirror (its id).
EMSCRIPTEN_KEEPALIVE void kavessa_press(const char* id) {
    if (page && id) page->press(id);
}

// The page was hidden (1) or shown (0).
EMSCRIPTEN_KEEPALIVE void kavessa_visibility(int hidden) {
    if (page) page->visibilityChanged(hidden != 0);
}

// The page's WebGL context went (lost 1) or came back (lost 0).
EMSCRIPTEN_KEEPALIVE void kavessa_context(int lost) {
    if (page) page->contextChanged(lost != 0);
}

}  // extern "C"

int main() {
    try {
        return start();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kavessa-trivia: %s\n", e.what());
    }
    return 1;
}
