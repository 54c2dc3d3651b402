#pragma once
// What the browser build asks of the page it runs in (web/page.js):
// the stored save folders, committing them, fetching the art, opening a
// URL, the user agent, the touches the page saw cancelled, and when its
// sound may rest. Only the browser build compiles this.
//
// The page decides which tab saves: the first tab of the game to take
// the storage lock keeps the lifeline counts for as long as it is open;
// a tab opened beside it plays with the counts it loaded, and its saves
// fail with a console line saying so. Without the Web Locks API (a page
// served over plain http to another machine) every tab saves; each
// commit is whole, so a box is never corrupt, and the last one wins.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/motion/Clock.hpp"
#include "engine/services/EventLog.hpp"
#include "engine/services/Services.hpp"
#include "engine/web/MemoryFiles.hpp"

namespace engine::browser {

// IndexedDB through the page: one record per folder.
class IndexedDbStorage final : public FolderStorage {
public:
    explicit IndexedDbStorage(EventLog& log) : log_(log) {}
    int commit(const std::string& dir, const std::vector<File>& files, bool wait) override;

private:
    EventLog& log_;
    std::string lastProblem_;  // said once until a commit works again
};

// The files the page found stored for dir at start (path to bytes), and
// a console line when the storage could not be read at all.
std::map<std::string, std::string> storedFiles(const std::string& dir, EventLog& log);

// Fetches the sounds, fonts and the art of one density ("@2x" or plain)
// into folder, of the full-screen pictures only those of one shape (its
// tag, "" for the plain 2:3 files), group by group in the order the page's
// list gives (the game's own, kavessa::filesInOrder, put there at build
// time). Returns once the first group is in (the console told of any file
// that did not come), with the files still coming: each one's path and
// group.
struct Coming {
    std::string path;
    int group = 0;
};
std::vector<Coming> fetchAssets(const std::string& folder, bool dense, const std::string& shape, EventLog& log);
// The paths of files that came since the last call, and of those that
// did not (the console told of each).
std::vector<std::string> assetNews(EventLog& log);

// Starts fetching what fetchAssets will ask for with the same folder,
// density and shape (unless the page, guessing, already has), and returns
// at once. The pictures named in
// `early` (plain names) go to the page's decoders as their bytes arrive, so
// they are decoded by the time the game asks for them ahead.
void prefetchAssets(const std::string& folder, bool dense, const std::string& shape,
                    const std::vector<std::string>& early = {});
// Whether the page shows that a touch waits for the next screen's files.
void waiting(bool on);
// The canvas's size in device pixels as the page lays it out now: what
// the window will be, before SDL opens it.
void canvasPixels(int& w, int& h);

// Pictures decoded by the page's workers (with the game's own SDL_image):
// decodeAhead starts one (path: its file here); decoded says how far it
// is, and once Ready the size, pitch and SDL pixel format of its pixels,
// which takeDecoded copies out (pitch * h bytes) and forgets.
void decodeAhead(const std::string& path);
struct Decoded {
    enum class State { None, Pending, Ready } state = State::None;
    int w = 0, h = 0, pitch = 0;
    std::uint32_t format = 0;
};
Decoded decoded(const std::string& path);
void takeDecoded(const std::string& path, void* pixels);

void openUrl(const std::string& url);
// Hands the page's screen-reader mirror (web/mirror.js) what changed, as
// engine::Mirror::update made it.
void showMirror(const std::string& json);
std::string userAgent();
std::string userAgentPlatform();  // empty where the browser gives none
// What the player asked of the system, as the page's media queries say at
// launch: prefers-reduced-motion: reduce; prefers-contrast: more, or
// forced-colors: active (the system's own colours take over the page).
Preferences systemPreferences();

// Whether the page saw this touch cancelled (not lifted); asking forgets it.
bool touchWasCancelled(long long finger);
// The safe area's insets (env(safe-area-inset-*)) in the canvas's pixels,
// and the canvas's size they are for.
Insets insets(int& forWidth, int& forHeight);
// A count the page raises whenever the insets change (a rotation).
int insetsSeen();
// The WebGL context made from now on keeps the canvas's pixels from one
// frame to the next, so a frame draws only what changed.
void keepCanvasPixels();
// How long after the display's refresh it belongs to this animation frame
// runs (its timeline's moment), in ticks; 0 where the page cannot tell.
Ticks sinceRefresh();
// A count the page raises whenever the canvas is sized, which clears its
// pixels (to the same size too).
int canvasSized();

// Whether the page's sound should run now: the page suspends its audio
// context when not, and starts it again when wanted (once a touch has
// allowed sound at all, and while the page is shown).
void soundWanted(bool on);

}  // namespace engine::browser
