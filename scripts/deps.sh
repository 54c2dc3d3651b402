#!/usr/bin/env bash
# Installs the Debian packages the game, its assets and its tests need,
# only when one is missing; safe to run again and again.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  libsdl2-dev libsdl2-image-dev libsdl2-ttf-dev libsdl2-mixer-dev nlohmann-json3-dev
  fonts-comic-neue fonts-cabinsketch librsvg2-dev librsvg2-bin sox libsox-fmt-mp3 lame
  xdg-utils
  optipng libjpeg-turbo-progs  # the browser page's art, recompressed
  python3-fonttools  # the browser page's fonts, cut to the characters drawn with them
)
if [ "${1:-}" = "--test" ]; then
  packages+=(clang-format clang-tidy libgtest-dev libbenchmark-dev xvfb xauth clang libclang-rt-14-dev
             desktop-file-utils appstream openbox xdotool x11-utils x11-apps xclip)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
$sudo apt-get update
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
