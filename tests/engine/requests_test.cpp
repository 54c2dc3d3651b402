/*
 * Checks how requests for easier viewing are found and met: contrast ratios, the plates a Stage
 * puts behind its texts, and the desktop settings that ask for less motion or more contrast. Plate
 * sizes come from a TextMeasurer with fixed widths, so they can be worked out by hand without a
 * font. The settings are tested twice, first as plain strings through parseGtkSettings and then
 * through desktopPreferences, which finds the file by way of the environment.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/display/Contrast.hpp"
#include "engine/display/Stage.hpp"
#include "engine/os/DesktopPreferences.hpp"

using namespace engine;

namespace {

// Ten units a character, a line 1.2 times the size high.
struct FixedWidth : TextMeasurer {
    Size measure(const std::string&, double size, const std::string& text, std::optional<double>) override {
        return {10.0 * static_cast<double>(text.size()), size * 1.2};
    }
};

}  // namespace

TEST(Contrast, RatiosAsWcagGivesThemAndPlatesThatReachFourAndAHalf) {
    EXPECT_NEAR(contrastRatio({0, 0, 0}, {1, 1, 1}), 21.0, 1e-9);
    // Red has a relative luminance of 0.2126, so white gives 1.05 / 0.2626, about 4.0, and black
    // 0.2626 / 0.05, about 5.25.
    EXPECT_NEAR(contrastRatio({1, 0, 0}, {1, 1, 1}), 4.0, 0.01);  // red on white falls short
    EXPECT_NEAR(contrastRatio({1, 0, 0}, {0, 0, 0}), 5.25, 0.01);
    // Every colour of the game's texts, and the worst of all: the grey
    // equally far from black and white still reaches 4.58 on its plate.
    for (const Color c : {Color{1, 0, 0}, Color{0, 1, 0}, Color{0, 0, 0}, Color{1, 1, 0}, Color{0.2, 0.5, 0},
                          Color{0.46, 0.46, 0.46}, Color{0.47, 0.47, 0.47}}) {
        // For any colour the ratios against black and white multiply to 21, so the better one is
        // at least the square root of 21, about 4.583. The two greys lie on either side of that
        // point: 0.46 does better on white (about 4.59), 0.47 on black (about 4.75).
        EXPECT_GE(contrastRatio(c, plateFor(c)), 4.58) << c.r << " " << c.g << " " << c.b;
    }
}

TEST(Stage, TextPlatesFollowTheirTextsAndGoWithThem) {
    // The stage is given this object's address and measures again when a text changes, so it is
    // declared first and outlives the stage.
    FixedWidth m;
    Stage s;
    s.setTextMeasurer(&m);
    Handle before = s.newText({}, {"plain", "f", 20, 10, 10, Color{1, 0, 0}});
    EXPECT_FALSE(s.find(before)->plate) << "plates only once asked for";

    s.setTextPlates(true);
    Handle group = s.newGroup();
    s.edit(group)->x = 100;
    s.edit(group)->opacity = 0.5;
    Handle t = s.newText(group, {"abc", "f", 20, 50, 60, Color{1, 0, 0}});
    const Node* plate = s.find(s.find(t)->plate);
    ASSERT_TRUE(plate);
    EXPECT_EQ(plate->fill, (Color{0, 0, 0})) << "red stands out more from black";
    // The text measures 3 x 10 = 30 by 20 x 1.2 = 24, and the plate must reach past it both ways.
    EXPECT_GT(plate->width, 30);
    EXPECT_GT(plate->height, 24);

    // Drawn just before its text, where the text is and as faded.
    std::vector<std::pair<NodeType, Placement>> drawn;
    s.draw([&](const Node& n, const Placement& p) { drawn.emplace_back(n.type, p); });
    // The plain text, then the plate and its text; the group itself is not handed to the callback.
    ASSERT_EQ(drawn.size(), 3u);
    EXPECT_EQ(drawn[1].first, NodeType::Rect);
    EXPECT_EQ(drawn[2].first, NodeType::Text);
    // The group's 100 plus the text's own 50.
    EXPECT_EQ(drawn[1].second.x, 150);
    EXPECT_EQ(drawn[1].second.opacity, 0.5);

    // A longer text, a longer plate; a hidden text, no plate.
    const double was = plate->width;
    s.setText(t, "abcdef");
    // Three more characters add 30 units, so the margin around the text stays the same.
    EXPECT_NEAR(s.find(s.find(t)->plate)->width, was + 30, 1e-9);
    s.edit(t)->visible = false;
    drawn.clear();
    s.draw([&](const Node& n, const Placement& p) { drawn.emplace_back(n.type, p); });
    // Only the text made before plates were switched on is left.
    EXPECT_EQ(drawn.size(), 1u);

    // Removed with the text, or with its group: nothing left behind.
    const std::size_t live = s.liveCount();
    // Copied while the text still exists, because its node cannot be looked up after the removal.
    const Handle plateOf = s.find(t)->plate;
    s.remove(group);
    EXPECT_FALSE(s.exists(plateOf));
    // The group, the text and its plate leave the count at once, with no collect needed.
    EXPECT_EQ(s.liveCount(), live - 3);
}

TEST(DesktopPreferences, GtkSettingsAskForLessMotionAndMoreContrast) {
    struct Case {
        const char* ini;
        const char* theme;
        // True when less motion is asked for, the opposite sense to gtk-enable-animations.
        bool motion, contrast;
    };
    const Case cases[] = {
        {"", "", false, false},
        {"[Settings]\ngtk-enable-animations=false\n", "", true, false},
        {"[Settings]\r\n  gtk-enable-animations = 0\r\n", "", true, false},
        {"[Settings]\ngtk-enable-animations=true\n", "", false, false},
        {"# gtk-enable-animations=false\n[Settings]\n", "", false, false},
        {"[Other]\ngtk-enable-animations=false\n", "", false, false},  // not GTK's section
        {"[Settings]\ngtk-theme-name=HighContrast\n", "", false, true},
        {"[Settings]\ngtk-theme-name=HighContrastInverse\ngtk-enable-animations=false", "", true, true},
        {"[Settings]\ngtk-theme-name=Adwaita\n", "", false, false},
        {"[Settings]\ngtk-theme-name=HighContrast\n", "Adwaita:dark", false, false},  // the variable wins
        {"", "HighContrast", false, true},
        {"[Settings]\ngtk-enable-animations\n=false\n", "", false, false},  // no key, no request
    };
    for (const Case& c : cases) {
        const Preferences p = parseGtkSettings(c.ini, c.theme);
        EXPECT_EQ(p.reducedMotion, c.motion) << c.ini << " | " << c.theme;
        EXPECT_EQ(p.moreContrast, c.contrast) << c.ini << " | " << c.theme;
    }
}

TEST(DesktopPreferences, ReadFromTheConfigFolderGtkReads) {
    namespace fs = std::filesystem;
    // The process id keeps test runs going on at the same time out of one another's folder.
    const fs::path home = fs::temp_directory_path() / ("kavessa-gtk-" + std::to_string(::getpid()));
    fs::create_directories(home / "gtk-3.0");
    // The temporary stream closes at the end of this statement, so the text is on disk before it
    // is read.
    std::ofstream(home / "gtk-3.0" / "settings.ini") << "[Settings]\ngtk-enable-animations=false\n";
    // Copied into a string because setenv may invalidate the pointer getenv returned.
    const std::string was = std::getenv("XDG_CONFIG_HOME") ? std::getenv("XDG_CONFIG_HOME") : "";
    ::setenv("XDG_CONFIG_HOME", home.c_str(), 1);
    ::unsetenv("GTK_THEME");
    EXPECT_TRUE(desktopPreferences().reducedMotion);
    fs::remove_all(home);
    // The file is looked for again on this call, so an earlier answer does not linger.
    EXPECT_FALSE(desktopPreferences().reducedMotion) << "no file, nothing asked";
    if (was.empty()) {
        ::unsetenv("XDG_CONFIG_HOME");
    } else {
        ::setenv("XDG_CONFIG_HOME", was.c_str(), 1);
    }
}
