#!/bin/sh
# Checks that the cheer, as the game plays it, is clearly louder than a tap's
# click; the sound build runs it and fails when it does not hold.
#
#   sh check-levels.sh SOX CLICK.mp3 CHEERS.mp3
#
# The click plays at full volume. The cheer plays at volume 0.2, fading out
# linearly to silence over the 4000 ms it is allowed to last, from its first
# sample (the success screen's play()). Both are measured as heard, on the
# encoded files: the highest sample, and the loudest 50 ms as RMS, in dBFS
# over all channels.
set -eu

SOX=$1
CLICK=$2
CHEERS=$3
MARGIN=6  # dB the cheer must lead by, in both measures

# level FILE LABEL EFFECT... : one figure of sox's stats after the effects
level() {
    file=$1
    label=$2
    shift 2
    "$SOX" "$file" -n "$@" stats -w 0.05 2>&1 |
        awk -v l="$label" 'index($0, l) == 1 { print $4; found = 1 } END { exit !found }' ||
        { echo "check-levels: sox could not measure $file" >&2; exit 1; }
}

click_pk=$(level "$CLICK" "Pk lev dB")
click_rms=$(level "$CLICK" "RMS Pk dB")
cheer_pk=$(level "$CHEERS" "Pk lev dB" trim 0 4 vol 0.2 fade t 0 4 4)
cheer_rms=$(level "$CHEERS" "RMS Pk dB" trim 0 4 vol 0.2 fade t 0 4 4)

echo "Sound levels as played: cheer peak $cheer_pk dBFS, loudest 50 ms $cheer_rms dBFS;" \
     "click peak $click_pk dBFS, loudest 50 ms $click_rms dBFS"
if ! awk -v a="$cheer_pk" -v b="$click_pk" -v c="$cheer_rms" -v d="$click_rms" -v m="$MARGIN" \
        'BEGIN { exit !(a - b >= m && c - d >= m) }'; then
    echo "check-levels: the cheer is not clearly louder than a click at the volumes the game plays them:" \
         "it must lead by $MARGIN dB in peak and in its loudest 50 ms." \
         "Master assets/sounds/make-sounds.sh again (the cheer hotter or the click softer)." >&2
    exit 1
fi
