#!/usr/bin/env bash
# Builds everything (warnings are errors) and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh --test
cmake --preset ci >/dev/null
cmake --build --preset ci
# Style and lint: clang-format over every file, clang-tidy over the engine
# and the game, with the ci build's compile commands.
scripts/lint.sh build/ci
ctest --preset ci "$@"
# Then the game binary and its tests once more under the address and
# undefined-behaviour sanitizers (leaks included): the unit tests, the
# reliability runs, and the end-to-end and bad-surroundings runs of the
# sanitized binary itself.
cmake --preset asan >/dev/null
cmake --build --preset asan
ctest --preset asan "$@"
# Then the browser build, played in Debian's chromium. Its art, sounds and
# fonts are the ones the ci preset made above, not made again.
scripts/web-deps.sh --test
scripts/web.sh --build-only --assets build/ci/assets
web/tests/run.sh
