#!/bin/sh
# Runs one fuzz target from its seed corpus for a number of inputs, then
# says how many inputs ran and what was found; any finding fails.
# usage: run.sh NAME BINARY FUZZ_SOURCE_DIR WORK_DIR RUNS [MAX_LEN]
# MAX_LEN (default libFuzzer's own) lets inputs grow past 4096 bytes.
# KAVESSA_FUZZ_RUNS=N runs N inputs instead; KAVESSA_LONG=1 runs for twenty
# minutes (KAVESSA_FUZZ_SECONDS to change that), whatever the count.
set -u
name=$1 bin=$2 src=$3 work=$4/$1 runs=$5 maxlen=${6:-0}
limit=0
if [ -n "${KAVESSA_FUZZ_RUNS:-}" ]; then
  runs=$KAVESSA_FUZZ_RUNS
elif [ -n "${KAVESSA_LONG:-}" ] && [ "$KAVESSA_LONG" != 0 ]; then
  runs=-1
  limit=${KAVESSA_FUZZ_SECONDS:-1200}
fi
rm -rf "$work"
mkdir -p "$work/new" "$work/found" "$work/seeds"
if [ "$name" = box_reader ]; then
  # Seeds too big for the tree: nesting far deeper, and a file far longer,
  # than any box; and each kind of thing that can lie at a box's name
  # (the first byte, 1 to 7: see the target).
  rep() { i=0; while [ $i -lt "$2" ]; do printf '%s' "$1"; i=$((i + 1)); done; }
  rep '[' 20000 >"$work/seeds/deep-arrays"
  { printf '{"hints":'; rep '{"a":' 4000; } >"$work/seeds/deep-objects"
  { printf '{"hints": 5'; rep '          ' 1000; printf '}'; } >"$work/seeds/padded"
  for k in 1 2 3 4 5 6 7; do printf "\\00$k{\"hints\": 5}" >"$work/seeds/kind-$k"; done
fi
# New inputs go to a scratch folder; the seeds in the tree are only read.
"$bin" -runs="$runs" -max_total_time="$limit" -seed="${KAVESSA_FUZZ_SEED:-1}" -timeout=10 -print_final_stats=1 \
  -max_len="$maxlen" -dict="$src/$name.dict" -artifact_prefix="$work/found/" \
  "$work/new" "$src/corpus/$name" "$work/seeds" >"$work/log" 2>&1
status=$?
inputs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/log" | tail -n 1)
findings=$(ls "$work/found" | wc -l)
echo "fuzz $name: ${inputs:-?} inputs run, $findings findings"
if [ "$status" -ne 0 ] || [ "$findings" -ne 0 ]; then
  tail -n 40 "$work/log"
  ls "$work/found"
  exit 1
fi
