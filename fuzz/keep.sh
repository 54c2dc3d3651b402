#!/bin/sh
# Folds what fuzz runs found into the kept corpus in the tree, minimized:
# of the seeds, the kept corpus and the run's new inputs, only those that
# reach something no other does (libFuzzer's merge), so the next run starts
# where the longest ones got to.
# usage: fuzz/keep.sh NAME BINARY WORK_DIR [MAX_LEN]
#   e.g. fuzz/keep.sh box_reader build/ci/fuzz/targets/fuzz_box_reader build/ci/fuzz/work 1048576
set -eu
name=$1 bin=$2 work=$3/$1 maxlen=${4:-0}
src=$(cd "$(dirname "$0")" && pwd)
rm -rf "$work/kept" "$work/seeds"
mkdir -p "$work/kept" "$work/seeds" "$work/new" "$src/kept/$name"
sh "$src/seeds.sh" "$name" "$work/seeds"
"$bin" -merge=1 -max_len="$maxlen" "$work/kept" "$src/corpus/$name" "$src/kept/$name" "$work/seeds" "$work/new" \
  >"$work/merge.log" 2>&1 || { tail -n 20 "$work/merge.log"; exit 1; }
# The hand-written seeds stay where they are, under their own names, and
# the big ones are made again each run.
for f in "$src/corpus/$name"/* "$work/seeds"/*; do
  [ -f "$f" ] || continue
  rm -f "$work/kept/$(sha1sum <"$f" | cut -d' ' -f1)"
done
rm -rf "$src/kept/$name"
mv "$work/kept" "$src/kept/$name"
rm -rf "$work/new"
echo "fuzz/kept/$name: $(ls "$src/kept/$name" | wc -l) inputs"
