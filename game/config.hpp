#pragma once
// Build-time settings and the display rules fixed at launch.

#include <string_view>

#include "engine/Platform.hpp"

namespace kavessa {

#ifndef KAVESSA_AD_APP_ID_ANDROID
#define KAVESSA_AD_APP_ID_ANDROID "5f1c0a9e3b7d4e2f8a6c0b1d"
#endif
#ifndef KAVESSA_AD_APP_ID_OTHER
#define KAVESSA_AD_APP_ID_OTHER "418205736"
#endif
#ifndef KAVESSA_STORE_LINK
#define KAVESSA_STORE_LINK "https://apps.example.com/app/kavessa-trivia/id418205736"
#endif

inline constexpr std::string_view adProvider = "vungle";
inline constexpr std::string_view adAppIdAndroid = KAVESSA_AD_APP_ID_ANDROID;
inline constexpr std::string_view adAppIdOther = KAVESSA_AD_APP_ID_OTHER;
inline constexpr std::string_view storeLink = KAVESSA_STORE_LINK;

constexpr bool allOf(std::string_view s, std::string_view chars) {
    for (char c : s) {
        if (chars.find(c) == std::string_view::npos) return false;
    }
    return true;
}
static_assert(adAppIdAndroid.size() == 24 && allOf(adAppIdAndroid, "0123456789abcdef"),
              "the Android ad id is 24 lowercase hexadecimal characters");
static_assert(adAppIdOther.size() == 9 && allOf(adAppIdOther, "0123456789"),
              "the other platforms' ad id is 9 decimal digits");

// Who the game is to the platform: its per-user data folder, its window
// title, the files behind its two font names (in the asset folder) and the
// one sound channel it keeps for itself.
inline constexpr std::string_view kOrgName = "kavessa";
inline constexpr std::string_view kAppName = "kavessa-trivia";
inline constexpr std::string_view kTitle = "Kavessa Trivia";
struct FontFile {
    std::string_view font, file;
};
inline constexpr FontFile kFontFiles[] = {{"marker felt", "fonts/ComicNeue-Bold.otf"},
                                          {"chalkduster", "fonts/CabinSketch-Bold.ttf"}};
inline constexpr int kCheerChannel = 16;
// Channels up to the cheer's are played only when named, so a click on
// "any free channel" never takes the cheer's.
inline constexpr int kReservedChannels = kCheerChannel + 1;
// The smallest text, the 30-unit question counter, comes out at 13.5 px at
// this density, the size of a 10-point desktop font; below it the counter
// and the lifeline counts blur into the backdrop.
inline constexpr double kMinPixelsPerUnit = 0.45;
inline constexpr std::string_view kWindowIcon = "icon.png";

// The same, as the platform layer takes it.
engine::AppIdentity identity();

inline constexpr int kBaseWidth = 800;
inline constexpr int kBaseHeight = 1200;
inline constexpr int kFullCount = 10;  // seed and refill of every lifeline

struct ContentArea {
    int width = kBaseWidth, height = kBaseHeight;
    friend bool operator==(const ContentArea&, const ContentArea&) = default;
};

// The content area for a screen, taken upright: it holds the 800 x 1200
// base area with one side lengthened to the screen's shape.
ContentArea contentArea(int pixelWidth, int pixelHeight);
// Screen pixels per content unit: the smaller of the two ratios.
double pixelsPerUnit(int pixelWidth, int pixelHeight, ContentArea area);
// "@2x" on a dense screen (1.3 or more pixels per unit), "" otherwise.
std::string_view imageSuffix(double pixelsPerUnit);

}  // namespace kavessa
