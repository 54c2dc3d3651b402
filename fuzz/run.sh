#!/bin/sh
# Runs one fuzz target for a number of inputs from its seeds and its kept
# corpus, then says how many inputs ran, from which seed, and what was
# found; any finding fails.
# usage: run.sh NAME BINARY FUZZ_SOURCE_DIR WORK_DIR RUNS [MAX_LEN]
# MAX_LEN (default libFuzzer's own) lets inputs grow past 4096 bytes.
# KAVESSA_FUZZ_RUNS=N runs N inputs instead; KAVESSA_LONG=1 runs for twenty
# minutes (KAVESSA_FUZZ_SECONDS to change that), whatever the count.
# Each run takes a seed of its own, so it tries inputs the last one did not;
# KAVESSA_FUZZ_SEED=N runs that seed again. What a run finds new stays in
# WORK_DIR/NAME/new for the next run here; fuzz/keep.sh folds it into the
# kept corpus in the tree.
set -u
name=$1 bin=$2 src=$3 work=$4/$1 runs=$5 maxlen=${6:-0}
limit=0
if [ -n "${KAVESSA_FUZZ_RUNS:-}" ]; then
  runs=$KAVESSA_FUZZ_RUNS
elif [ -n "${KAVESSA_LONG:-}" ] && [ "$KAVESSA_LONG" != 0 ]; then
  runs=-1
  limit=${KAVESSA_FUZZ_SECONDS:-1200}
fi
seed=${KAVESSA_FUZZ_SEED:-$(od -An -N4 -tu4 /dev/urandom | tr -d ' ')}
[ "$seed" = 0 ] && seed=1  # libFuzzer takes 0 for "pick one"
rm -rf "$work/found" "$work/seeds"
mkdir -p "$work/new" "$work/found" "$work/seeds"
sh "$(dirname "$0")/seeds.sh" "$name" "$work/seeds"
# The seeds and the kept corpus in the tree are only read.
"$bin" -runs="$runs" -max_total_time="$limit" -seed="$seed" -timeout=10 -print_final_stats=1 \
  -max_len="$maxlen" -dict="$src/$name.dict" -artifact_prefix="$work/found/" \
  "$work/new" "$src/corpus/$name" "$src/kept/$name" "$work/seeds" >"$work/log" 2>&1
status=$?
inputs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/log" | tail -n 1)
coverage() { grep -E "^#[0-9]+[[:space:]]+$1" "$work/log" | sed -n 's/.*cov: \([0-9]*\) ft: \([0-9]*\).*/\1 edges, \2 features/p'; }
cov="$(coverage DONE) (at the start $(coverage INITED))"
findings=$(ls "$work/found" | wc -l)
echo "fuzz $name: seed $seed, ${inputs:-?} inputs run, $cov, $findings findings"
if [ "$status" -ne 0 ] || [ "$findings" -ne 0 ]; then
  tail -n 40 "$work/log"
  ls "$work/found"
  echo "again with: KAVESSA_FUZZ_SEED=$seed ctest --preset ci -R fuzz.$name"
  exit 1
fi
