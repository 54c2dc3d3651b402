#!/usr/bin/env bash
# The style and lint checks of the test command: clang-format over every
# C++ file of ours (the question bank's table is fenced off in the file
# itself), and clang-tidy over the engine's and the game's sources with the
# compile commands of a configured build (default build/ci).
#   scripts/lint.sh [BUILD_DIR]      scripts/lint.sh --fix  (formats in place)
set -euo pipefail
cd "$(dirname "$0")/.."
fmt=$(command -v clang-format || command -v clang-format-14)
tidy=$(command -v run-clang-tidy || command -v run-clang-tidy-14)
mapfile -t files < <(git ls-files '*.cpp' '*.hpp' | grep -v '^fuzz/corpus/')
if [ "${1:-}" = "--fix" ]; then
  "$fmt" -i "${files[@]}"
  exit 0
fi
build=${1:-build/ci}
echo "lint: clang-format on ${#files[@]} files"
"$fmt" --dry-run --Werror "${files[@]}"
echo "lint: clang-tidy on engine/ and game/"
"$tidy" -quiet -p "$build" -j "$(nproc)" "$(pwd)/(engine|game)/(?!.*tests/).*\.cpp" > "$build/clang-tidy.log" 2>&1 || {
  grep -E 'error:|warning:' "$build/clang-tidy.log" | sort -u | head -50
  echo "lint: clang-tidy found the above (whole output in $build/clang-tidy.log)"
  exit 1
}
echo "lint: clean"
