// Prints the order the page downloads the game's files in: groups of plain
// names as a JSON array of arrays, from the game's own table
// (kavessa::filesInOrder). Built with the page and run by node at build
// time; package.cmake puts it into assets.json, so the page can start on
// the title's files before the game itself has come.

#include <cstdio>

#include <nlohmann/json.hpp>

#include "game/shell/SceneFlow.hpp"

int main() {
    std::puts(nlohmann::json(kavessa::filesInOrder()).dump().c_str());
    return 0;
}
