#!/bin/sh
# Seeds too big for the tree, written into DIR: for the box reader, nesting
# far deeper, and a file far longer, than any box; and each kind of thing
# that can lie at a box's name (the first byte, 1 to 7: see the target).
# usage: seeds.sh NAME DIR
set -u
name=$1 dir=$2
[ "$name" = box_reader ] || exit 0
rep() { i=0; while [ $i -lt "$2" ]; do printf '%s' "$1"; i=$((i + 1)); done; }
rep '[' 20000 >"$dir/deep-arrays"
{ printf '{"hints":'; rep '{"a":' 4000; } >"$dir/deep-objects"
{ printf '{"hints": 5'; rep '          ' 1000; printf '}'; } >"$dir/padded"
for k in 1 2 3 4 5 6 7; do printf "\\00$k{\"hints\": 5}" >"$dir/kind-$k"; done
