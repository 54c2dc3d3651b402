#!/bin/sh
# Synthesises the game's sounds with sox and encodes them to MP3 with lame.
#
#   sh make-sounds.sh SOX LAME OUTDIR WORKDIR
#
# writes OUTDIR/click.mp3 and OUTDIR/cheers.mp3; WORKDIR holds the WAV pieces.
# sox runs with -R (fixed noise seed) and the clap timings come from awk with a
# fixed seed, so a rebuild gives the same sounds.
#
# Mastering: the game plays the cheer at volume 0.2 (-14 dB) and fades it out
# as it plays, and a click at full volume. So the cheer is made as hot as it
# will go and the click sits far below full scale; check-levels.sh then
# measures both as heard and fails the build unless the cheer is clearly the
# louder. The MP3s reach OUTDIR only once that check has passed.
set -eu

SOX=$1
LAME=$2
OUT=$3
WORK=$4

rm -rf "$WORK"
rm -f "$OUT/click.mp3" "$OUT/cheers.mp3"  # no stale sound outlives a failed check
mkdir -p "$WORK" "$OUT"

# sox reading nothing, at CD rate, in repeatable mode
synth() { "$SOX" -R -r 44100 -c 1 -n "$@"; }

# --- click: a soft pop, about 60 ms -------------------------------------------
# A sine dropping in pitch gives the "pop", a few ms of filtered noise the "tick".
synth "$WORK/pop.wav" synth 0.06 sine 1100/380 fade h 0.002 0.06 0.05 gain -4
synth "$WORK/tick.wav" synth 0.012 whitenoise sinc 2000-6000 fade h 0.0005 0.012 0.011 gain -16
# Peaks at -24 dBFS: a tap is a small sound next to the cheer.
"$SOX" -R -m "$WORK/pop.wav" "$WORK/tick.wav" "$WORK/click.wav" \
    fade h 0 0.06 0.01 gain -n -24
"$LAME" --quiet -m m -b 96 "$WORK/click.wav" "$WORK/click.mp3"

# --- cheers: a crowd going wild, about 4.5 s ----------------------------------
LEN=4.5
# Silence of the full length, mixed under the shorter layers so they all come out LEN long.
"$SOX" -r 44100 -c 2 -n "$WORK/bed.wav" trim 0 $LEN

# The roar: band-limited noise swelling in and dying away, with slow wobbles so
# it sounds like many voices rather than a waterfall. Left and right take different
# stretches of the noise so the crowd is wide.
for side in "L 0.3 2.7" "R 1.1 3.1"; do
    set -- $side
    synth "$WORK/roar$1.wav" synth 6 pinknoise trim $2 $LEN \
        sinc 280-5000 equalizer 1200 1.0q 4 tremolo $3 35 tremolo 4.9 20 \
        fade q 0.6 $LEN 1.8
done
"$SOX" -M "$WORK/roarL.wav" "$WORK/roarR.wav" "$WORK/roar.wav" gain -n -3

# "Wooo" voices: detuned sawtooth glides through a vowel-ish band, a little apart
# in time and stereo position.
i=0
for v in "260 340 0.2 0.8 0.3" "310 420 0.5 0.3 0.9" "220 300 0.9 0.6 0.6" \
         "380 470 1.4 0.9 0.4" "290 390 1.9 0.4 0.8" "340 430 2.5 0.7 0.5"; do
    set -- $v
    synth "$WORK/woo$i.wav" synth 1.3 sawtooth $1/$2 sawtooth mix $(($1 + 3))/$(($2 + 4)) \
        sinc 350-1800 tremolo 5.5 15 fade q 0.35 1.3 0.7 gain -6 \
        pad $3 remix 1v$4 1v$5
    i=$((i + 1))
done
"$SOX" -m "$WORK/bed.wav" "$WORK"/woo*.wav "$WORK/woos.wav" gain -n -3

# Claps: a few hundred short noise bursts at random times, each with its own
# pitch, loudness and stereo position; denser at the start, thinning out later.
mkdir -p "$WORK/claps"
awk 'BEGIN {
    srand(7)
    for (n = 0; n < 260; n++) {
        t = 0.05 + 3.9 * rand() ^ 1.4
        printf "%03d %.3f %.3f %d %.2f %.2f\n", n, t, 0.4 * rand(), 900 + 1800 * rand(), \
               0.3 + 0.7 * rand(), 0.3 + 0.7 * rand()
    }
}' | while read -r n t off top l r; do
    synth "$WORK/claps/c$n.wav" synth 0.5 whitenoise trim $off 0.035 gain -9 \
        sinc 500-$((top * 3)) equalizer $top 1.2q 6 fade l 0.001 0.035 0.032 \
        pad $t remix 1v$l 1v$r
done
"$SOX" -m "$WORK/bed.wav" "$WORK"/claps/c*.wav "$WORK/claps.wav" \
    fade q 0.05 $LEN 1.6 gain -n -3

# Two wolf whistles: a quick rise, then a longer fall.
synth "$WORK/w-up.wav" synth 0.2 sine 1300/2900 fade h 0.04 0.2 0
synth "$WORK/w-down.wav" synth 0.45 sine 2900/1600 fade h 0 0.45 0.2
"$SOX" "$WORK/w-up.wav" "$WORK/w-down.wav" "$WORK/whistle.wav" tremolo 11 12
"$SOX" "$WORK/whistle.wav" "$WORK/whistle1.wav" pad 1.0 remix 1v0.9 1v0.4
"$SOX" "$WORK/whistle.wav" "$WORK/whistle2.wav" speed 1.08 pad 2.4 remix 1v0.35 1v0.9

# The compander leaves the claps' peaks well above the crowd; the limiter
# (gain -l) takes 6 dB off them so the whole cheer comes up by as much.
"$SOX" -m -v 0.33 "$WORK/roar.wav" -v 0.2 "$WORK/woos.wav" -v 0.62 "$WORK/claps.wav" \
       -v 0.15 "$WORK/whistle1.wav" -v 0.13 "$WORK/whistle2.wav" "$WORK/cheers.wav" \
    trim 0 $LEN compand 0.005,0.15 -60,-60,-36,-18,-18,-8,0,-3 -3 -90 0.01 \
    fade q 0.1 $LEN 1.2 gain -n -1 gain -l 6 gain -n -1
"$LAME" --quiet -b 128 "$WORK/cheers.wav" "$WORK/cheers.mp3"

sh "$(dirname "$0")/check-levels.sh" "$SOX" "$WORK/click.mp3" "$WORK/cheers.mp3"
mv "$WORK/click.mp3" "$WORK/cheers.mp3" "$OUT/"
