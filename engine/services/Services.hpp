#pragma once
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "engine/services/EventLog.hpp"

namespace engine {

// A platform's advertising network, where it has one (a phone's SDK).
class AdNetwork {
public:
    virtual ~AdNetwork() = default;
    virtual void init(const std::string& provider, const std::string& appId) = 0;
    virtual void show() = 0;
};

// Records advertising requests, writes them to the console and hands them
// to the network when there is one (none on the desktop or in tests).
class AdService {
public:
    explicit AdService(EventLog& log, AdNetwork* network = nullptr) : log_(log), network_(network) {}
    void init(const std::string& provider, const std::string& appId);
    void show();

private:
    EventLog& log_;
    AdNetwork* network_;
};

struct MailRequest {
    std::string to, subject, body;
    std::string attachment;  // path of the file to attach; may not exist, and may not be the game's
};

// Opens the platform's compose windows.
class ShareLauncher {
public:
    virtual ~ShareLauncher() = default;
    virtual void mail(const MailRequest& m) = 0;
    virtual void sms(const std::string& body) = 0;
};

// Records share requests and hands them to a launcher when there is one
// (none in scripted runs, where nothing may open on the desktop).
class ShareService {
public:
    ShareService(EventLog& log, ShareLauncher* launcher) : log_(log), launcher_(launcher) {}
    void mail(const MailRequest& m);
    void sms(const std::string& body);

private:
    EventLog& log_;
    ShareLauncher* launcher_;
};

// The argument vector and URLs a launcher hands on: engine/os/ShareLinks.

// Pixels along each edge of the screen that the system keeps for itself
// (a notch, rounded corners, the status bar, the home indicator).
struct Insets {
    int top = 0, right = 0, bottom = 0, left = 0;
    bool operator==(const Insets&) const = default;
};

// A rectangle of the screen, in pixels.
struct PixelRect {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const PixelRect&) const = default;
};

// What is left of a screen of width x height pixels once the insets are
// taken off: the safe rectangle, never less than a pixel each way.
PixelRect safeRect(int width, int height, const Insets& insets);

struct Device {
    std::string platform;
    int screenWidth = 0, screenHeight = 0;  // pixels
    Insets insets;                          // none on a desktop window
    [[nodiscard]] PixelRect safe() const { return safeRect(screenWidth, screenHeight, insets); }
};

// What the player asked of the system, or of the game's options: they
// change how the game looks and moves, never a rule or a time of play.
struct Preferences {
    bool reducedMotion = false;  // nothing flies in or bursts: it appears in place
    bool moreContrast = false;   // every text on a plate of its own
};

// Whole numbers in a closed range, seeded from the system unless a seed
// is given.
class Random {
public:
    Random();
    explicit Random(std::uint64_t seed) : engine_(seed) {}
    int range(int lo, int hi);

private:
    std::mt19937_64 engine_;
};

}  // namespace engine
