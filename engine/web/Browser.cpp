#include "engine/web/Browser.hpp"

#include <emscripten.h>
#include <emscripten/stack.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include <nlohmann/json.hpp>

namespace {

// The page's JavaScript, as written.
// clang-format off
EM_ASYNC_JS(void, kv_storage_ready, (), { await Module.kavessaPage.storage.ready; });
// Each returns a string from malloc, freed by the caller.
EM_JS(char*, kv_stored_files, (const char* dir), {
    return allocateUTF8(JSON.stringify(Module.kavessaPage.storage.stored(UTF8ToString(dir))));
});
EM_JS(char*, kv_storage_problem, (), {
    return allocateUTF8(Module.kavessaPage.storage.problem() || "");
});
EM_ASYNC_JS(int, kv_commit_wait, (const char* dir, const char* files), {
    return await Module.kavessaPage.storage.commit(UTF8ToString(dir), JSON.parse(UTF8ToString(files)));
});
EM_JS(void, kv_commit_later, (const char* dir, const char* files), {
    Module.kavessaPage.storage.commit(UTF8ToString(dir), JSON.parse(UTF8ToString(files)));
});
EM_JS(char*, kv_last_commit_error, (), {
    return allocateUTF8(Module.kavessaPage.storage.lastError || "");
});
EM_ASYNC_JS(char*, kv_fetch_assets, (const char* folder, int dense, const char* shape), {
    const got = await Module.kavessaPage.fetchAssets(UTF8ToString(folder), !!dense, UTF8ToString(shape));
    return allocateUTF8(JSON.stringify(got));
});
EM_JS(void, kv_prefetch_assets, (const char* folder, int dense, const char* shape, const char* early), {
    const names = UTF8ToString(early);
    Module.kavessaPage.prefetchAssets(UTF8ToString(folder), !!dense, UTF8ToString(shape), names ? names.split("\n") : []);
});
EM_JS(char*, kv_asset_news, (), {
    const n = Module.kavessaPage.assetNews();
    return n ? allocateUTF8(JSON.stringify(n)) : 0;
});
EM_JS(void, kv_waiting, (int on), { Module.kavessaPage.waiting(!!on); });
// Lets the page's event loop run once: what the page posted to its
// workers is handed over only when this thread returns to it.
EM_ASYNC_JS(void, kv_yield, (), { await new Promise((resolve) => setTimeout(resolve, 0)); });
EM_JS(void, kv_canvas_pixels, (int* wh), {
    const r = Module.canvas.getBoundingClientRect();
    const ratio = window.devicePixelRatio || 1;
    HEAP32[wh >> 2] = Math.floor(r.width * ratio);
    HEAP32[(wh >> 2) + 1] = Math.floor(r.height * ratio);
});
EM_JS(void, kv_open_url, (const char* url), { Module.kavessaPage.openUrl(UTF8ToString(url)); });
EM_JS(char*, kv_user_agent, (), { return allocateUTF8(navigator.userAgent || ""); });
EM_JS(char*, kv_user_agent_platform, (), {
    return allocateUTF8((navigator.userAgentData && navigator.userAgentData.platform) || "");
});
EM_JS(void, kv_insets, (int* out), {
    const v = Module.kavessaPage.insets();
    for (let i = 0; i < 6; ++i) HEAP32[(out >> 2) + i] = v[i];
});
EM_JS(int, kv_insets_seen, (), { return Module.kavessaPage.insetsSeen(); });
// Read by the WebGL context SDL makes through EGL.
EM_JS(void, kv_keep_canvas_pixels, (), { EGL.contextAttributes.preserveDrawingBuffer = true; });
EM_JS(int, kv_canvas_sized, (), { return Module.kavessaPage.canvasSized(); });
EM_JS(double, kv_since_refresh, (), {
    const t = document.timeline ? document.timeline.currentTime : null;
    return typeof t === "number" ? Math.max(0, performance.now() - t) : 0;
});
EM_JS(int, kv_media_requests, (), {
    const asked = (q) => !!(window.matchMedia && window.matchMedia(q).matches);
    return (asked("(prefers-reduced-motion: reduce)") ? 1 : 0) |
           (asked("(prefers-contrast: more)") || asked("(forced-colors: active)") ? 2 : 0);
});
EM_JS(int, kv_touch_cancelled, (double finger), { return Module.kavessaPage.touchCancelled(finger) ? 1 : 0; });
EM_JS(void, kv_mirror, (const char* json), { Module.kavessaPage.mirror(UTF8ToString(json)); });
EM_JS(void, kv_sound_wanted, (int on), { Module.kavessaPage.soundWanted(!!on); });
EM_JS(void, kv_decode_ahead, (const char* path), { Module.kavessaPage.decodeAhead(UTF8ToString(path)); });
EM_JS(int, kv_decoded, (const char* path, int* info), {
    const r = Module.kavessaPage.decoded(UTF8ToString(path));
    if (r && r.pixels) {
        HEAP32[info >> 2] = r.w; HEAP32[(info >> 2) + 1] = r.h;
        HEAP32[(info >> 2) + 2] = r.pitch; HEAP32[(info >> 2) + 3] = r.format;
    }
    return !r ? 0 : r.pixels ? 2 : 1;
});
EM_JS(void, kv_decoded_take, (const char* path, void* to), {
    const r = Module.kavessaPage.takeDecoded(UTF8ToString(path));
    if (r && r.pixels) HEAPU8.set(r.pixels, to);
});
// clang-format on

// A wait suspends the calls under way and resumes them where they were
// (asyncify: web/CMakeLists.txt lists the calls a wait can be under). A
// call left off that list would run on as if the wait were over, and run
// again from its start at the resume: the stack would not be where it was
// when the wait began (the frames below that call are not made again). A
// build that misses one stops at its first such wait, saying which, rather
// than play on with half a touch done twice. Both stack positions are read
// in the waiting function's own frame.
void resumed(std::uintptr_t before, std::uintptr_t after, const char* wait) {
    if (after == before) return;
    std::fprintf(stderr, "kavessa-trivia: %s came back to another stack: a call it waits under is not listed\n", wait);
    std::abort();
}

std::string take(char* s) {
    // The copy is made before the free, and null counts as empty. The pointer must not be used
    // again afterwards.
    std::string out = s ? s : "";
    std::free(s);
    return out;
}

// The page's kinds of failure (web/page.js names them the same), as errno
// values.
enum PageFailure { kCommitted = 0, kFailIo = 1, kFailNoSpace = 2, kFailBusy = 3, kFailDenied = 4 };
int errnoOf(int kind) {
    switch (kind) {
        case kCommitted: return 0;
        case kFailNoSpace: return ENOSPC;
        case kFailBusy: return EBUSY;
        case kFailDenied: return EACCES;
        case kFailIo:
        default: return EIO;
    }
}

// One JSON object from name to bytes. Bytes that are not valid UTF-8 are replaced instead of
// making dump throw, so a file has to be UTF-8 text to come back unchanged.
std::string filesJson(const std::vector<engine::FolderStorage::File>& files) {
    nlohmann::json j = nlohmann::json::object();
    for (const auto& f : files) j[f.name] = f.bytes;
    return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

namespace engine::browser {

int IndexedDbStorage::commit(const std::string& dir, const std::vector<File>& files, bool wait) {
    const std::string json = filesJson(files);
    if (!wait) {
        kv_commit_later(dir.c_str(), json.c_str());
        return 0;
    }
    const std::uintptr_t stack = emscripten_stack_get_current();
    const int kind = kv_commit_wait(dir.c_str(), json.c_str());
    resumed(stack, emscripten_stack_get_current(), "a save's commit");
    const int err = errnoOf(kind);
    if (err == 0) {
        lastProblem_.clear();
        return 0;
    }
    // The save boxes say which save failed, every time; the storage's
    // reason is said when it is new.
    if (std::string why = take(kv_last_commit_error()); why != lastProblem_) {
        // Storage that cannot be used is not tried again at every change.
        log_.console("storage: not committed: " + why + "; play goes on with the counts in memory" +
                     (err == EACCES ? "" : ", and the next change tries again"));
        lastProblem_ = std::move(why);
    }
    return err;
}

std::map<std::string, std::string> storedFiles(const std::string& dir, EventLog& log) {
    const std::uintptr_t stack = emscripten_stack_get_current();
    kv_storage_ready();
    resumed(stack, emscripten_stack_get_current(), "the storage's opening");
    if (const std::string problem = take(kv_storage_problem()); !problem.empty()) log.console("storage: " + problem);
    std::map<std::string, std::string> out;
    auto j = nlohmann::json::parse(take(kv_stored_files(dir.c_str())), nullptr, false);
    if (!j.is_object()) return out;
    for (const auto& [name, bytes] : j.items()) {
        // A name that could leave the folder is no box of ours.
        if (bytes.is_string() && !name.empty() && name.find('/') == std::string::npos && name != "." && name != "..") {
            out[dir + "/" + name] = bytes.get<std::string>();
        }
    }
    return out;
}

std::vector<Coming> fetchAssets(const std::string& folder, bool dense, const std::string& shape, EventLog& log) {
    const std::uintptr_t stack = emscripten_stack_get_current();
    char* text = kv_fetch_assets(folder.c_str(), dense ? 1 : 0, shape.c_str());
    resumed(stack, emscripten_stack_get_current(), "the first files' fetch");
    const nlohmann::json got = nlohmann::json::parse(take(text));
    std::string missing;
    for (const auto& m : got["missing"]) missing += (missing.empty() ? "" : ", ") + m.get<std::string>();
    if (!missing.empty()) log.console("assets: could not fetch " + missing);
    std::vector<Coming> coming;
    for (const auto& c : got["coming"]) coming.push_back({c[0].get<std::string>(), c[1].get<int>()});
    return coming;
}

std::vector<std::string> assetNews(EventLog& log) {
    char* text = kv_asset_news();
    if (!text) return {};
    const nlohmann::json news = nlohmann::json::parse(take(text));
    std::vector<std::string> out;
    for (const auto& p : news["in"]) out.push_back(p.get<std::string>());
    for (const auto& p : news["failed"]) {
        out.push_back(p.get<std::string>());
        log.console("assets: could not fetch " + out.back());
    }
    return out;
}

void prefetchAssets(const std::string& folder, bool dense, const std::string& shape,
                    const std::vector<std::string>& early) {
    std::string names;
    for (const std::string& n : early) names += (names.empty() ? "" : "\n") + n;
    kv_prefetch_assets(folder.c_str(), dense ? 1 : 0, shape.c_str(), names.c_str());
    // The workers start on the early pictures now, not once the window
    // is open and the game waits for its files.
    if (!early.empty()) {
        const std::uintptr_t stack = emscripten_stack_get_current();
        kv_yield();
        resumed(stack, emscripten_stack_get_current(), "the turn given to the workers");
    }
}

void waiting(bool on) { kv_waiting(on ? 1 : 0); }

void canvasPixels(int& w, int& h) {
    int wh[2] = {};
    kv_canvas_pixels(wh);
    w = wh[0];
    h = wh[1];
}

void decodeAhead(const std::string& path) { kv_decode_ahead(path.c_str()); }

Decoded decoded(const std::string& path) {
    // Zeroed because kv_decoded leaves it alone unless there are pixels; size, pitch and format
    // are thus 0 in the other states.
    int info[4] = {};
    Decoded d;
    const int state = kv_decoded(path.c_str(), info);
    d.state = state == 2 ? Decoded::State::Ready : state == 1 ? Decoded::State::Pending : Decoded::State::None;
    d.w = info[0];
    d.h = info[1];
    d.pitch = info[2];
    d.format = static_cast<std::uint32_t>(info[3]);
    return d;
}

void takeDecoded(const std::string& path, void* pixels) { kv_decoded_take(path.c_str(), pixels); }

void openUrl(const std::string& url) { kv_open_url(url.c_str()); }
void showMirror(const std::string& json) { kv_mirror(json.c_str()); }
std::string userAgent() { return take(kv_user_agent()); }
std::string userAgentPlatform() { return take(kv_user_agent_platform()); }
Insets insets(int& forWidth, int& forHeight) {
    int v[6] = {};
    kv_insets(v);
    forWidth = v[4];
    forHeight = v[5];
    return {v[0], v[1], v[2], v[3]};
}
int insetsSeen() { return kv_insets_seen(); }
void keepCanvasPixels() { kv_keep_canvas_pixels(); }
int canvasSized() { return kv_canvas_sized(); }
Ticks sinceRefresh() { return static_cast<Ticks>(kv_since_refresh() * kTicksPerMs); }
Preferences systemPreferences() {
    const int asked = kv_media_requests();
    return {(asked & 1) != 0, (asked & 2) != 0};
}
bool touchWasCancelled(long long finger) { return kv_touch_cancelled(static_cast<double>(finger)) != 0; }
void soundWanted(bool on) { kv_sound_wanted(on ? 1 : 0); }

}  // namespace engine::browser
