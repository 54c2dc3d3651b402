#!/usr/bin/env bash
# Builds the release game and plays it in a window.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake --preset release >/dev/null
cmake --build --preset release
exec build/release/kavessa-trivia "$@"
