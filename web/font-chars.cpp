// Prints the praise font's file (of the game's font table), then every
// text the game draws in that font ("chalkduster"), one a line, in UTF-8:
// what the page's copy of that font is cut down to (web/fonts.py). Built
// with the page and run by node at build time, so the list is the game's
// own table, never one typed again.

#include <cstdio>

#include "game/config.hpp"
#include "game/next/Praise.hpp"

int main() {
    for (const auto& f : kavessa::kFontFiles) {
        if (f.font == "chalkduster") std::printf("%.*s\n", static_cast<int>(f.file.size()), f.file.data());
    }
    for (const auto& row : kavessa::kPraise) std::printf("%.*s\n", static_cast<int>(row.text.size()), row.text.data());
    return 0;
}
