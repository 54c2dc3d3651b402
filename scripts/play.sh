#!/usr/bin/env bash
# Builds the release game and plays it in a window.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake --preset release >/dev/null
# As many jobs as cores, not the build tool's cores + 2, so the desktop stays usable.
cmake --build --preset release --parallel "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
exec build/release/kavessa-trivia "$@"
