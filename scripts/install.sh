#!/usr/bin/env bash
# Builds the release game and installs it for one user, in ~/.local unless
# another prefix is given: the binary, its assets, the menu entry, the icons
# and the software-centre data.
#
#   scripts/install.sh [PREFIX]
#
# To remove it again: xargs rm -f < build/release/install_manifest.txt
set -euo pipefail
if [ $# -gt 1 ] || [[ "${1:-}" == -* ]]; then
  echo "usage: scripts/install.sh [PREFIX]   (default: ~/.local)" >&2
  exit 2
fi
prefix=$(realpath -m "${1:-$HOME/.local}")
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake --preset release >/dev/null
# As many jobs as cores, not the build tool's cores + 2, so the desktop stays usable.
cmake --build --preset release --parallel "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
cmake --install build/release --prefix "$prefix"
# An icon theme that keeps a cache picks the new icons up at once.
if command -v gtk-update-icon-cache >/dev/null && [ -f "$prefix/share/icons/hicolor/index.theme" ]; then
  gtk-update-icon-cache -q -t "$prefix/share/icons/hicolor" || true
fi
# Desktop menus read the applications of the XDG data folders only.
menu=0
IFS=: read -ra dirs <<<"${XDG_DATA_HOME:-$HOME/.local/share}:${XDG_DATA_DIRS:-/usr/local/share:/usr/share}"
for d in "${dirs[@]}"; do
  [ -n "$d" ] && [ "$(realpath -m "$d")" = "$prefix/share" ] && menu=1
done
if [ $menu -eq 1 ]; then
  echo "Installed: $prefix/bin/kavessa-trivia (and \"Kavessa Trivia\" in the desktop's menu)"
else
  echo "Installed: $prefix/bin/kavessa-trivia; its menu entry is in $prefix/share/applications, where no"
  echo "desktop menu looks (add $prefix/share to XDG_DATA_DIRS to have it there)"
fi
