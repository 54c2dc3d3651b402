/*
 * Turns GTK's settings file and theme variable into the game's motion and contrast preferences.
 * desktopPreferences finds the file, reads at most 64 KiB of it and passes the text on to
 * parseGtkSettings, which touches neither disk nor environment. A file that is missing, too long
 * or unreadable counts as empty text, so only GTK_THEME can then ask for anything.
 */
#include "engine/os/DesktopPreferences.hpp"

#include <cstdlib>

#include "engine/os/ReadFile.hpp"

namespace engine {

namespace {

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// GTK's own high-contrast themes are "HighContrast" and
// "HighContrastInverse"; others follow the name.
bool highContrast(std::string_view theme) {
    return theme.find("HighContrast") != std::string_view::npos || theme.find("highcontrast") != std::string_view::npos;
}

}  // namespace

Preferences parseGtkSettings(std::string_view text, std::string_view gtkTheme) {
    Preferences p;
    bool inSettings = false;
    while (!text.empty()) {
        const auto end = text.find('\n');
        const std::string_view line = trim(text.substr(0, end));
        // A last line without a newline empties the text, which ends the loop.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (line.empty() || line.front() == '#' || line.front() == ';') continue;
        if (line.front() == '[') {
            // Any other group header turns this off again, so the same keys elsewhere are ignored.
            inSettings = line == "[Settings]";
            continue;
        }
        const auto eq = line.find('=');
        if (!inSettings || eq == std::string_view::npos) continue;
        const std::string_view key = trim(line.substr(0, eq)), value = trim(line.substr(eq + 1));
        if (key == "gtk-enable-animations") {
            // A repeated key overwrites the earlier answer: "false" and then "true" leaves motion
            // as it is.
            p.reducedMotion = value == "false" || value == "0" || value == "FALSE" || value == "no";
        } else if (key == "gtk-theme-name") {
            p.moreContrast = highContrast(value);
        }
    }
    // GTK_THEME, as GTK takes it, outweighs the file's theme.
    if (!gtkTheme.empty()) p.moreContrast = highContrast(gtkTheme);
    return p;
}

Preferences desktopPreferences() {
    std::string dir;
    // A relative XDG_CONFIG_HOME is passed over in favour of HOME.
    if (const char* c = std::getenv("XDG_CONFIG_HOME"); c && *c == '/') {
        dir = c;
    } else if (const char* home = std::getenv("HOME"); home && *home) {
        dir = std::string(home) + "/.config";
    }
    std::string text;
    if (!dir.empty()) {
        FileRead r = readFile(dir + "/gtk-3.0/settings.ini", {.maxBytes = std::size_t{64} << 10});
        if (r.status == FileRead::Status::Ok) text = std::move(r.text);
    }
    const char* theme = std::getenv("GTK_THEME");
    return parseGtkSettings(text, theme ? theme : "");
}

}  // namespace engine
