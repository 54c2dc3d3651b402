#!/usr/bin/env bash
# Runs the browser tests: installs what they need (scripts/web-deps.sh
# --test: Debian's chromium, firefox-esr, WebKitGTK's driver, nginx,
# emscripten and the WebAssembly libraries, built once into their cache),
# builds the pages of bench/web into build/web-bench, installs
# playwright-core and puppeteer-core from the lockfile and runs every *.test.mjs here
# with node's test runner. Arguments go to node --test (with them, only
# what they name runs).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
eval "$("$repo/scripts/web-deps.sh" --test --env)"

build=$repo/build/web-bench
# A new library prefix (new sources or recipe) starts the build folder anew:
# CMake keeps the package folders it found.
if [ "$(cat "$build/.prefix" 2>/dev/null)" != "$KAVESSA_WASM_PREFIX" ]; then
  rm -rf "$build"
  emcmake cmake -S "$repo/bench/web" -B "$build" -G Ninja -DCMAKE_PREFIX_PATH="$KAVESSA_WASM_PREFIX" >/dev/null
  echo "$KAVESSA_WASM_PREFIX" >"$build/.prefix"
fi
cmake --build "$build"

cd "$here"
# puppeteer-core drives Debian's firefox-esr: it must download no browser.
PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --prefer-offline --loglevel=error
# Two files at a time: a browser test mostly waits on the page. The page
# file's clock and sound checks run alone, with the machine to themselves.
if [ $# -gt 0 ]; then
  exec node --test "$@"
fi
rc=0
node --test --test-concurrency=2 $(ls ./*.test.mjs | grep -v '^./page.test.mjs$') || rc=$?
node --test ./page.test.mjs || rc=$?
exit $rc
