#pragma once
// Everything a platform supplies, in one place. A new platform (a phone,
// the browser) implements these parts in its own folder, fills in one
// Platform from its entry point, boots the game on it (game/boot.hpp) and
// then calls Engine::frame on its own clock, 30 times a second.
//
//   part             interface                       desktop                         tests
//   text metrics     TextMeasurer (display/Stage)    SdlText                         fixed-width fake
//   image files      assetExists                     files in the asset folder       names as given
//   the screen       setContentArea, Device          SdlRenderer, SdlWindow          none
//   safe rectangle   Device::insets                  none, or --insets               none
//   sound            Audio (services/Audio)          SdlAudio                        none: silent
//   save box files   FileSystem (services)           PosixFileSystem (os/)           FaultyFileSystem
//   compose windows  ShareLauncher (services)        DesktopShare (os/)              none: recorded
//   advertising      AdNetwork (services)            none: recorded and logged       none
//   status bar       hideStatusBar                   nothing to hide                 none
//   player requests  Preferences (services)          options, the GTK settings file  as the test sets
//
// On the desktop, DesktopShare hears how each program it started went
// through poll(), which the entry point hands to the loop (SdlPlatform::run),
// and turns a failure over to a callback of the entry point's: there the
// text goes on the clipboard and a box is shown (SdlPlatform::copyText,
// tell), so the operating system's parts never include SDL.
//
// The browser (web/main.cpp) fills the same parts: the SDL ones as on the
// desktop, save box files kept in memory and committed to IndexedDB
// (engine/web/MemoryFiles, Browser), mailto:/sms: URLs (engine/web/WebShare),
// no advertising network, and the manifest's full screen for the status bar.
//
// Drawing, input and the loop are the platform's own business: it draws
// the Stage after frames that changed it and feeds touches to
// Engine::touch in content units.

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/display/Stage.hpp"
#include "engine/services/Audio.hpp"
#include "engine/services/FileSystem.hpp"
#include "engine/services/Services.hpp"

namespace engine {

// Who the app is to a platform; the game's own values are in game/config.hpp.
struct AppIdentity {
    std::string org, app;                                    // the per-user data folder's names
    std::string title;                                       // of the window
    std::vector<std::pair<std::string, std::string>> fonts;  // font name, file in the asset folder
    int reservedChannels = 0;                                // sound channels played only when named
    // The fewest screen pixels per content unit at which every text is
    // still readable: a window is never made smaller. 0: no limit.
    double minPixelsPerUnit = 0;
    std::string icon;  // the window's icon, an image in the asset folder; empty: none
};

struct Platform {
    TextMeasurer* text = nullptr;                              // null: texts measure nothing
    std::function<bool(const std::string& file)> assetExists;  // empty: only plain image names
    // The content area fixed at launch, in units, and the screen's pixels
    // per unit: the platform letterboxes and lays text out by them.
    std::function<void(double width, double height, double pixelsPerUnit)> setContentArea;
    Audio* audio = nullptr;               // the sound device; null: silent
    FileSystem* files = nullptr;          // the save boxes' files; required
    ShareLauncher* share = nullptr;       // null: share requests are only recorded
    AdNetwork* ads = nullptr;             // null: ad requests are only recorded
    Device device;                        // platform name, screen size in pixels
    std::string dataDir;                  // the save boxes' folder
    std::string documentsDir;             // where a mail attachment would be
    std::function<void()> hideStatusBar;  // empty where there is none
    Preferences preferences;
};

}  // namespace engine
