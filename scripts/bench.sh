#!/usr/bin/env bash
# Builds the benchmarks (the ci preset) and runs them all. Each prints its
# figures as RATIO lines measured within its own run; the RATIO lines are
# repeated at the end. The display benchmarks run under xvfb-run with SDL's
# dummy audio driver, so no screen or sound card is needed.
#
# KAVESSA_BENCH_BINARY=path runs process_bench's figures on another build of
# the game (an earlier version, for before-and-after figures).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh --test
cmake --preset ci >/dev/null
cmake --build --preset ci
b=build/ci
log=$b/bench.log
export SDL_AUDIODRIVER=dummy
# A screen with room for a 1536 x 2048 window.
x() { xvfb-run -a -s '-screen 0 1600x2160x24' "$@"; }
{
  echo "machine: $(nproc) cores, $(uname -sr)"
  for r in software opengl; do
    for s in 1080x1920 1536x2048; do
      x "$b/frame_bench" --renderer "$r" --screen "$s"
      # The whole game at a player's pace: some 7 minutes a size.
      x "$b/frame_bench" --renderer "$r" --screen "$s" --play --repetitions 3
    done
  done
  "$b/frame_bench" --renderer offscreen --repetitions 3
  x "$b/alloc_bench" --renderer software
  x "$b/alloc_bench" --renderer opengl
  "$b/alloc_bench" --renderer offscreen
  x "$b/process_bench"
} 2>&1 | tee "$log"
echo
echo "== summary ($log)"
grep -E '^(machine|RATIO|.*not available)' "$log"
