#!/usr/bin/env bash
# Shots of every screen, for comparing builds pixel for pixel:
#   scripts/shots.sh BINARY OUTDIR [WxH ...]     (default 640x960 1080x1920)
# Each screen is reached through the automation script, on the virtual clock.
# The PNGs of two builds are byte for byte the same when their pixels are:
#   for f in A/*.png; do cmp -s "$f" "B/${f##*/}" || echo "$f differs"; done
set -euo pipefail
bin=$1 out=$2
shift 2
screens=("$@")
[ ${#screens[@]} -eq 0 ] && screens=(640x960 1080x1920)
mkdir -p "$out"
# Correct answers of questions 1 to 49, read from the bank's table.
bank="$(dirname "$0")/../game/data/QuestionBank.cpp"
mapfile -t correct < <(grep -oE '^\s*[1-4], [1-4], "' "$bank" | cut -d, -f1 | tr -d ' ')

for screen in "${screens[@]}"; do
  w=${screen%x*} hgt=${screen#*x}
  # Content height: 800 wide unless the screen is wider than 2:3.
  h=$(( hgt * 800 / w )); [ "$h" -lt 1200 ] && h=1200
  answer() { echo "tap 400 $(( h - 750 + 150 * ($1 - 1) + 50 ))"; }
  pass() { answer "${correct[$1-1]}"; echo "wait 2100"; echo "tap 400 $(( h - 235 ))"; echo "wait 600"; }
  data=$(mktemp -d)
  run() { "$bin" --headless --screen "$screen" --data-dir "$data" --seed 7 --script - >/dev/null 2>&1; }
  p="$out/$screen"
  {
    echo "shot $p-title.png"
    echo "tap 400 $(( h - 200 ))"; echo "wait 100"; echo "shot $p-fade-out.png"
    echo "wait 200"; echo "shot $p-question.png"
    answer $(( correct[0] % 4 + 1 )); echo "shot $p-wrong.png"
  } | run
  rm -rf "$data"; data=$(mktemp -d)
  {
    echo "tap 400 $(( h - 200 ))"; echo "wait 300"
    answer "${correct[0]}"
    for t in 0 100 400 800 1200 2100; do echo "shot $p-success-$t.png"; echo "wait 100"; done
    echo "tap 400 $(( h - 235 ))"; echo "wait 300"; echo "shot $p-fade-in.png"
  } | run
  rm -rf "$data"; data=$(mktemp -d)
  echo '{"skips": 0}' > "$data/skips.json"
  { echo "tap 400 $(( h - 200 ))"; echo "wait 300"; echo "touch began 150 $(( h - 120 ))"; echo "wait 100"; echo "shot $p-no-lifelines.png"; } | run
  rm -rf "$data"; data=$(mktemp -d)
  {
    echo "tap 400 $(( h - 200 ))"; echo "wait 300"
    for q in $(seq 1 49); do pass "$q"; done
    answer "${correct[49]:-1}"; echo "wait 2100"; echo "tap 400 $(( h - 235 ))"; echo "wait 100"; echo "shot $p-end.png"
  } | run
  rm -rf "$data"
done
ls "$out" | wc -l
