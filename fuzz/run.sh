#!/bin/sh
# Runs one fuzz target from its seed corpus for a number of inputs, then
# says how many inputs ran and what was found; any finding fails.
# usage: run.sh NAME BINARY FUZZ_SOURCE_DIR WORK_DIR RUNS
# KAVESSA_FUZZ_RUNS=N runs N inputs instead; KAVESSA_LONG=1 runs for twenty
# minutes (KAVESSA_FUZZ_SECONDS to change that), whatever the count.
set -u
name=$1 bin=$2 src=$3 work=$4/$1 runs=$5
limit=0
if [ -n "${KAVESSA_FUZZ_RUNS:-}" ]; then
  runs=$KAVESSA_FUZZ_RUNS
elif [ -n "${KAVESSA_LONG:-}" ] && [ "$KAVESSA_LONG" != 0 ]; then
  runs=-1
  limit=${KAVESSA_FUZZ_SECONDS:-1200}
fi
rm -rf "$work"
mkdir -p "$work/new" "$work/found"
# New inputs go to a scratch folder; the seeds in the tree are only read.
"$bin" -runs="$runs" -max_total_time="$limit" -seed="${KAVESSA_FUZZ_SEED:-1}" -timeout=10 -print_final_stats=1 \
  -dict="$src/$name.dict" -artifact_prefix="$work/found/" "$work/new" "$src/corpus/$name" >"$work/log" 2>&1
status=$?
inputs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/log" | tail -n 1)
findings=$(ls "$work/found" | wc -l)
echo "fuzz $name: ${inputs:-?} inputs run, $findings findings"
if [ "$status" -ne 0 ] || [ "$findings" -ne 0 ]; then
  tail -n 40 "$work/log"
  ls "$work/found"
  exit 1
fi
