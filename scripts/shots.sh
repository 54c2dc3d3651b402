#!/usr/bin/env bash
# Shots of every screen, for comparing builds pixel for pixel:
#   scripts/shots.sh BUILD OUTDIR [WxH ...]   (default 640x960 1080x1920 1536x2048)
# BUILD is a build folder with the game and play_script (build/ci). The road
# of a whole game comes from play_script --shots (every question, ten moments
# of each success screen, the fades, the end-of-game dialog); beside it a
# wrong answer and the out-of-lifelines dialog. Each screen's content height
# is the game's own, read from its dump. The PNGs of two builds are byte for
# byte the same when their pixels are:
#   for f in A/*/*.png; do cmp -s "$f" "B/${f#A/}" || echo "$f differs"; done
set -euo pipefail
build=$1 out=$2
shift 2
screens=("$@")
[ ${#screens[@]} -eq 0 ] && screens=(640x960 1080x1920 1536x2048)
bin=$build/kavessa-trivia
for tool in "$bin" "$build/play_script"; do
  [ -x "$tool" ] || { echo "shots.sh: no $tool (build the ci preset first)" >&2; exit 2; }
done

for screen in "${screens[@]}"; do
  dir=$out/$screen
  mkdir -p "$dir"
  data=$(mktemp -d)
  run() { "$bin" --headless --screen "$screen" --data-dir "$data" --seed 7 --script - >/dev/null 2>&1; }
  h=$(printf 'dump -\n' | "$bin" --headless --screen "$screen" --data-dir "$data" --script - 2>/dev/null |
    python3 -c 'import json, sys; print(json.load(sys.stdin)["content"]["height"])')
  "$build/play_script" --height "$h" --shots "$dir" | run
  # Question 1 answered wrong (the right answer is the bank's first), then,
  # from seeded counts of nothing, the out-of-lifelines dialog.
  rm -rf "$data"; data=$(mktemp -d)
  right=$("$build/play_script" --height "$h" --questions 1 | sed -n 4p)  # tap 400 Y on question 1
  k=$(( (${right##* } - (h - 700)) / 150 + 1 ))                          # its answer, 1 to 4
  wrong=$(( k % 4 + 1 ))
  printf 'tap 400 %d\nwait 300\ntap 400 %d\nshot %s\n' $((h - 200)) $((h - 700 + 150 * (wrong - 1))) \
    "$dir/wrong.png" | run
  rm -rf "$data"; data=$(mktemp -d)
  echo '{"skips": 0}' >"$data/skips.json"
  printf 'tap 400 %d\nwait 300\ntouch began 150 %d\nwait 100\nshot %s\n' $((h - 200)) $((h - 120)) \
    "$dir/no-lifelines.png" | run
  rm -rf "$data"
done
find "$out" -name '*.png' | wc -l
