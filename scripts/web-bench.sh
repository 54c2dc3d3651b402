#!/usr/bin/env bash
# Builds the browser version (release preset's assets, as scripts/web.sh
# does) and the floor pages of bench/web, and runs the four browser
# benchmarks in Debian's chromium: first frame after navigation (cold, warm,
# offline), bytes of a first visit, renderer CPU on a still title screen,
# and the frame callback on the busiest success-screen frame, each against
# the floor; then the game against its peer, a Phaser page drawing the same
# title and success screen (bench/web/peer.mjs: first frames on emulated
# networks, first-visit bytes, the success screen's frames), and Lighthouse
# scoring the load (bench/web/lighthouse.mjs). Each prints
# RATIO lines measured within its own run; the RATIO
# lines are repeated at the end and the whole output stays in
# build/web-bench.log. See bench/README.md.
#
#   scripts/web-bench.sh [--assets DIR]    (passed on to scripts/web.sh)
set -euo pipefail
cd "$(dirname "$0")/.."
case "${1:-}" in
  -h|--help) sed -n '2,14p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
esac
scripts/web.sh --build-only "$@"
eval "$(scripts/web-deps.sh --test --env)"
build=build/web-bench
if [ "$(cat "$build/.prefix" 2>/dev/null)" != "$KAVESSA_WASM_PREFIX" ]; then
  rm -rf "$build"
  emcmake cmake -S bench/web -B "$build" -G Ninja -DCMAKE_PREFIX_PATH="$KAVESSA_WASM_PREFIX" >/dev/null
  echo "$KAVESSA_WASM_PREFIX" >"$build/.prefix"
fi
cmake --build "$build"
(cd web/tests && npm ci --no-audit --no-fund --prefer-offline --loglevel=error)
(cd bench/web/peer && npm ci --no-audit --no-fund --prefer-offline --loglevel=error)
(cd bench/web/lighthouse && npm ci --no-audit --no-fund --prefer-offline --loglevel=error)

log=build/web-bench.log
{
  echo "machine: $(nproc) cores, $(uname -sr)"
  node bench/web/first_frame.mjs
  node bench/web/page_bytes.mjs
  node bench/web/idle_cpu.mjs
  node bench/web/frame_callback.mjs
  node bench/web/peer.mjs
  node bench/web/lighthouse.mjs
} 2>&1 | tee "$log"
echo
echo "== summary ($log)"
grep -E '^(machine|RATIO)' "$log"
