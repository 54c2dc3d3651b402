#!/usr/bin/env bash
# Remakes the README's screenshots with the game's own `shot` command: the
# title screen and question 1, at 400 x 600 (content area 800 x 1200), small enough for the README.
#
#   scripts/screenshots.sh [OUTDIR]      (default: docs/screenshots)
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(realpath -m "${1:-docs/screenshots}")
scripts/deps.sh
cmake --preset release >/dev/null
cmake --build --preset release
mkdir -p "$out"
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
# Start covers y 940 to 1060 on the title; the fade to question 1 takes 200 ms.
printf 'wait 500\nshot %s/title.png\ntap 400 1000\nwait 400\nshot %s/question.png\n' "$out" "$out" |
  build/release/kavessa-trivia --headless --screen 400x600 --data-dir "$data" --seed 1 --script -
echo "Wrote $out/title.png and $out/question.png"
