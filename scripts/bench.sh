#!/usr/bin/env bash
# Builds the benchmarks (the ci preset) and runs them all. Each prints its
# figure as a RATIO line measured within its own run; the RATIO lines are
# repeated at the end. The display benchmarks run under xvfb-run with SDL's
# dummy audio driver, so no screen or sound card is needed.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh --test
cmake --preset ci >/dev/null
cmake --build --preset ci
b=build/ci
log=$b/bench.log
export SDL_AUDIODRIVER=dummy
# A screen tall enough for a 1080 x 1920 window.
x() { xvfb-run -a -s '-screen 0 1280x2048x24' "$@"; }
{
  echo "machine: $(nproc) cores, $(uname -sr)"
  x "$b/frame_bench" --renderer software
  x "$b/frame_bench" --renderer software --screen 580x870
  x "$b/frame_bench" --renderer opengl
  "$b/frame_bench" --renderer offscreen
  x "$b/alloc_bench" --renderer software
  x "$b/alloc_bench" --renderer opengl
  "$b/alloc_bench" --renderer offscreen
  x "$b/process_bench"
} 2>&1 | tee "$log"
echo
echo "== summary ($log)"
grep -E '^(machine|RATIO|.*not available)' "$log"
