#pragma once
// The desktop's own requests for less motion and more contrast, where it
// keeps them in a file anyone may read: GTK's settings file, which GTK
// desktops write and every GTK program follows, and the GTK_THEME
// variable. GNOME keeps its own in a database only GLib reads; there the
// game's options (--reduce-motion, --more-contrast) ask for the same.

#include <string>
#include <string_view>

#include "engine/services/Services.hpp"

namespace engine {

// What settings.ini's text asks for: "gtk-enable-animations" off is less
// motion, a "gtk-theme-name" or theme of a high-contrast theme more contrast.
Preferences parseGtkSettings(std::string_view settingsIni, std::string_view gtkTheme = {});

// The same from $XDG_CONFIG_HOME/gtk-3.0/settings.ini (else under
// ~/.config) and $GTK_THEME; nothing asked where neither is there.
Preferences desktopPreferences();

}  // namespace engine
