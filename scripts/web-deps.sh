#!/usr/bin/env bash
# Everything the browser build stands on, from Debian alone: Debian's
# emscripten, and SDL2, SDL2_image, SDL2_ttf, SDL2_mixer, freetype and
# harfbuzz built
# as static WebAssembly libraries from Debian's own source packages. The
# libraries go to a cache outside the clone, keyed by the source versions,
# the compiler and how this script builds them, so a rerun with the cache present does
# nothing. Emscripten's "ports" would download from the internet, so none
# is used.
#
#   scripts/web-deps.sh          install and build what is missing
#   scripts/web-deps.sh --test   also the browsers and the web server the page tests drive
#   scripts/web-deps.sh --env    the same, then print the environment to
#                                build and test with, for eval "$(...)"
#
# KAVESSA_WASM_CACHE overrides the cache folder.
set -euo pipefail

want_test=0 print_env=0
for a in "$@"; do
  case "$a" in
    --test) want_test=1 ;;
    --env) print_env=1 ;;
    -h|--help) sed -n '2,15p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "web-deps.sh: unknown option '$a' (try --help)" >&2; exit 2 ;;
  esac
done

# Progress goes to stderr so that --env prints nothing but the environment.
say() { echo "web-deps: $*" >&2; }

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"

# --- Debian packages -------------------------------------------------------

packages=(emscripten cmake ninja-build dpkg-dev xz-utils python3
  librsvg2-bin librsvg2-dev sox libsox-fmt-mp3 lame fonts-comic-neue fonts-cabinsketch  # the art and sound
  node-terser)  # the page's scripts minified (web/minify.mjs)
# The browsers the tests play in: Debian's chromium; firefox-esr, which
# plays its sound into a PulseAudio null sink; WebKitGTK's MiniBrowser
# under its WebDriver on an X server of the tests' own. The https site:
# nginx with its brotli module and a certificate made by openssl.
[ $want_test -eq 1 ] && packages+=(chromium fonts-liberation firefox-esr pulseaudio webkit2gtk-driver xvfb
  nginx libnginx-mod-http-brotli-static openssl)
# npm for the test harness, unless a node install on PATH brings its own.
[ $want_test -eq 1 ] && ! command -v npm >/dev/null && packages+=(npm)

updated=0
apt_update() {
  [ $updated -eq 1 ] && return 0
  say "apt-get update"
  $sudo apt-get update -q >&2
  updated=1
}

has_deb_src() {
  grep -rqsE '^[[:space:]]*(deb-src[[:space:]]|Types:.*deb-src)' \
    /etc/apt/sources.list /etc/apt/sources.list.d/
}

# Source entries in files of their own beside the machine's own lists, which
# stay as they are: the same archives, asked for their sources.
if ! has_deb_src; then
  tmp=$(mktemp -d)
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    # Enabled deb822 stanzas of Debian's archives with binary entries (other
    # archives may have no sources, which would fail the update).
    awk 'BEGIN { RS = ""; ORS = "\n\n" }
         /(^|\n)Types:[^\n]*deb([ \t\n]|$)/ && !/(^|\n)Enabled:[ \t]*[Nn]o/ &&
         /(^|\n)URIs:[^\n]*\/debian(-security)?\/?([ \t\n]|$)/ {
           sub(/Types:[^\n]*/, "Types: deb-src"); print }' "$f" >>"$tmp/sources"
  done
  cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null \
    | grep -E '^[[:space:]]*deb[[:space:]].*/debian(-security)?/?[[:space:]]' \
    | sed 's/^[[:space:]]*deb[[:space:]]\{1,\}/deb-src /' >"$tmp/list" || true
  for kind in sources list; do
    [ -s "$tmp/$kind" ] || continue
    say "adding source entries in /etc/apt/sources.list.d/kavessa-deb-src.$kind"
    $sudo install -m 0644 "$tmp/$kind" "/etc/apt/sources.list.d/kavessa-deb-src.$kind"
  done
  rm -rf "$tmp"
  has_deb_src || { echo "web-deps.sh: found no Debian archive to ask for sources" >&2; exit 1; }
  apt_update
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  apt_update
  say "installing ${missing[*]}"
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}" >&2
fi

# --- the compiler's environment ---------------------------------------------

# Debian's emcc runs its JavaScript tools with Debian's node modules (acorn),
# which a node from elsewhere on PATH does not see; and it must run on
# Debian's python3, not whichever python3 comes first on PATH.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
export EMSDK_PYTHON=/usr/bin/python3

# --- the cache key ----------------------------------------------------------

sources=(libsdl2 freetype harfbuzz libsdl2-image libsdl2-mixer libsdl2-ttf)
declare -A dsc
dsc_of() {  # the .dsc that apt-get source would fetch now, without fetching it
  apt-get source --print-uris -q "$1" 2>/dev/null | sed -n "s/^'[^']*' \([^ ]*\.dsc\) .*/\1/p" | head -n1
}
for s in "${sources[@]}"; do
  d=$(dsc_of "$s")
  if [ -z "$d" ]; then apt_update; d=$(dsc_of "$s"); fi
  [ -n "$d" ] || { echo "web-deps.sh: apt-get source knows no '$s'" >&2; exit 1; }
  dsc[$s]=$d
done

# The compiler counts as much as the sources: emcc, and the clang under it.
compiler=$(dpkg-query -W -f='${Package} ${Version}\n' emscripten clang-14 lld-14 binaryen)
# The recipe is the build below: a change to the packages above rebuilds nothing.
recipe=$(sed -n '/^# --- the build ---/,$p' "$0" | sha256sum | cut -c1-64)
key=$( { for s in "${sources[@]}"; do echo "${dsc[$s]}"; done; echo "$compiler"; echo "$recipe"; } \
       | sha256sum | cut -c1-16)

cache_root=${KAVESSA_WASM_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/kavessa-trivia}
dir=$cache_root/wasm-$key
prefix=$dir/prefix

print_environment() {
  [ $print_env -eq 1 ] || return 0
  local chromium=${KAVESSA_CHROMIUM:-$(command -v chromium || true)}
  printf 'export NODE_PATH=%q\n' "$NODE_PATH"
  printf 'export EMSDK_PYTHON=%q\n' "$EMSDK_PYTHON"
  printf 'export KAVESSA_WASM_PREFIX=%q\n' "$prefix"
  [ -n "$chromium" ] && printf 'export KAVESSA_CHROMIUM=%q\n' "$chromium"
  return 0
}

if [ -f "$dir/done" ]; then
  print_environment
  exit 0
fi

# --- the build ----------------------------------------------------------------

mkdir -p "$cache_root"
# Two builds at once (a test run beside scripts/web.sh) wait for each other.
exec 9>"$cache_root/lock"
flock 9
if [ -f "$dir/done" ]; then print_environment; exit 0; fi

say "building the WebAssembly libraries into $dir (a few minutes, once)"
rm -rf "$dir"
mkdir -p "$dir/src" "$dir/build" "$prefix"
start=$(date +%s)

# Sources: apt-get source as the user (nothing is installed), patches applied.
srcdir() { find "$dir/src" -mindepth 1 -maxdepth 1 -type d -name "$1-[0-9]*" | head -n1; }
( cd "$dir/src" && for s in "${sources[@]}"; do
    say "apt-get source $s (${dsc[$s]})"
    apt-get source -q "$s" >"$dir/build/source-$s.log" 2>&1 \
      || { tail -n 20 "$dir/build/source-$s.log" >&2; exit 1; }
  done )

# The installed SDL2_image config asks for libpng and libjpeg whenever PNG and
# JPG are on, though the stb backend decodes both without them.
img=$(srcdir libsdl2-image)
n=$(grep -c 'AND NOT SDL2IMAGE_VENDORED AND NOT TARGET \(JPEG::JPEG\|PNG::PNG\)' "$img/SDL2_imageConfig.cmake.in" || true)
[ "$n" -eq 2 ] || { echo "web-deps.sh: SDL2_image's config no longer looks as expected" >&2; exit 1; }
sed -i 's/\(if(SDL2IMAGE_\(JPG\|PNG\)\) AND NOT SDL2IMAGE_VENDORED/\1 AND NOT SDL2IMAGE_BACKEND_STB AND NOT SDL2IMAGE_VENDORED/' \
  "$img/SDL2_imageConfig.cmake.in"

# FreeType with only what the game's two fonts use, a TrueType and a CFF
# (OpenType) one: their drivers, the sfnt tables, the CFF driver's
# PostScript helpers (psaux, psnames) and the anti-aliasing renderer.
# Gone: the other font drivers; the autofitter, which neither font is
# hinted by (the TrueType one has a prep program, the CFF driver hints
# itself); the mono, SDF and SVG renderers; the PostScript hinter, which
# only the CFF driver's old engine hints with (the Adobe one, the
# default, hints in psaux). Without the hinter the CFF driver would take
# a hinted outline for an unhinted one and scale it again: whether it
# hints is what says the outline is scaled already.
ft=$(srcdir freetype)
cat >"$ft/include/freetype/config/ftmodule.h" <<'EOF'
FT_USE_MODULE( FT_Driver_ClassRec, tt_driver_class )
FT_USE_MODULE( FT_Driver_ClassRec, cff_driver_class )
FT_USE_MODULE( FT_Module_Class, psaux_module_class )
FT_USE_MODULE( FT_Module_Class, psnames_module_class )
FT_USE_MODULE( FT_Module_Class, sfnt_module_class )
FT_USE_MODULE( FT_Renderer_Class, ft_smooth_renderer_class )
EOF
n=$(grep -cxF '          if ( !hinting || !decoder.builder.hints_funcs )' "$ft/src/cff/cffgload.c" || true)
[ "$n" -eq 1 ] || { echo "web-deps.sh: freetype's cffgload.c no longer scales as expected" >&2; exit 1; }
sed -i 's/^          if ( !hinting || !decoder.builder.hints_funcs )$/          if ( !hinting )/' "$ft/src/cff/cffgload.c"
ft_off() {  # turns options of FreeType's ftoption.h off; each must be on there
  local h=$ft/include/freetype/config/ftoption.h o
  for o in "$@"; do
    grep -q "^#define $o\b" "$h" || { echo "web-deps.sh: freetype's ftoption.h has no $o on" >&2; exit 1; }
    sed -i "s|^#define $o\b.*|/* #define $o: off for the page (scripts/web-deps.sh) */|" "$h"
  done
}
# Compressed (gzip, LZW) and Mac fonts, incremental loading, OpenType SVG,
# colour and bitmap glyphs, BDF properties, variable fonts: none of it is
# in the two fonts. Glyph names to Unicode (the Adobe list, 56 kB) serve
# only fonts with no Unicode cmap; both have one, of format 4, the only
# cmap format kept.
ft_off FT_CONFIG_OPTION_USE_LZW FT_CONFIG_OPTION_USE_ZLIB FT_CONFIG_OPTION_MAC_FONTS \
  FT_CONFIG_OPTION_GUESSING_EMBEDDED_RFORK FT_CONFIG_OPTION_INCREMENTAL FT_CONFIG_OPTION_SVG \
  TT_CONFIG_OPTION_EMBEDDED_BITMAPS TT_CONFIG_OPTION_COLOR_LAYERS TT_CONFIG_OPTION_BDF \
  TT_CONFIG_OPTION_GX_VAR_SUPPORT FT_CONFIG_OPTION_ADOBE_GLYPH_LIST \
  TT_CONFIG_CMAP_FORMAT_0 TT_CONFIG_CMAP_FORMAT_2 TT_CONFIG_CMAP_FORMAT_6 TT_CONFIG_CMAP_FORMAT_8 \
  TT_CONFIG_CMAP_FORMAT_10 TT_CONFIG_CMAP_FORMAT_12 TT_CONFIG_CMAP_FORMAT_13 TT_CONFIG_CMAP_FORMAT_14
# Nor the AFM metrics files of Type 1 fonts (psaux's parser).
grep -qx '#undef T1_CONFIG_OPTION_NO_AFM' "$ft/include/freetype/config/ftoption.h" \
  || { echo "web-deps.sh: freetype's ftoption.h has no T1_CONFIG_OPTION_NO_AFM to set" >&2; exit 1; }
sed -i 's/^#undef T1_CONFIG_OPTION_NO_AFM$/#define T1_CONFIG_OPTION_NO_AFM/' "$ft/include/freetype/config/ftoption.h"

# SDL's Web Audio code calls two of emcc's JavaScript library functions that
# a link includes only when asked; every program linking SDL2 asks, through
# a response file (CMake mangles a '$' in a link option under Ninja).
sdl=$(srcdir libsdl2)
mkdir -p "$prefix/lib"
echo '-sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=$autoResumeAudioContext,$dynCall' >"$prefix/lib/SDL2-emscripten-link.rsp"
cat >>"$sdl/CMakeLists.txt" <<'CMAKE'

# Added for the WebAssembly build (see scripts/web-deps.sh).
if(EMSCRIPTEN AND TARGET SDL2-static)
  target_link_options(SDL2-static INTERFACE "@${CMAKE_INSTALL_PREFIX}/lib/SDL2-emscripten-link.rsp")
endif()
CMAKE

# Of the blitters left (see sdl_lean below), those of what the page never
# blits: colour keys, surface alpha, blending in another channel order,
# 8-, 10- and 16-bit destinations. It blits texts blended onto texts
# (BlitRGBtoRGBPixelAlpha), converts pictures for their textures and shots
# (Blit_3or4_to_3or4__inversed_rgb) and grey pictures (Blit1to4). The
# choosers pick none for what goes, which SDL_Blit_Slow then blits, all
# but palette sources.
python3 - "$sdl/src/video" <<'PY'
import sys
cuts = {
    'SDL_blit_N.c': ['blitfun = Blit_RGB888_index8;', 'blitfun = Blit_RGB101010_index8;', 'blitfun = BlitNto1;',
                     'blitfun = Blit2101010toN;', 'blitfun = BlitNto2101010;', 'return Blit2to2Key;',
                     'return BlitNto1Key;', 'return BlitNtoNKeyCopyAlpha;', 'return BlitNtoNKey;'],
    'SDL_blit_A.c': ['return BlitNto1PixelAlpha;', 'return BlitARGBto565PixelAlpha;', 'return BlitARGBto555PixelAlpha;',
                     'return BlitNto1SurfaceAlpha;', 'return Blit565to565SurfaceAlpha;', 'return Blit555to555SurfaceAlpha;',
                     'return BlitRGBtoRGBSurfaceAlpha;', 'return BlitNtoNSurfaceAlpha;', 'return BlitNto1SurfaceAlphaKey;',
                     'return BlitNtoNSurfaceAlphaKey;', 'return BlitNtoNPixelAlpha;'],
    'SDL_blit_1.c': ['return one_blitkey[which];', 'Blit1toNAlpha :', 'Blit1toNAlphaKey :'],
}
for name, olds in cuts.items():
    path = sys.argv[1] + '/' + name
    s = open(path).read()
    for old in olds:
        if old not in s:
            sys.exit('web-deps.sh: SDL2\'s %s no longer has "%s"' % (name, old))
        if old.startswith('blitfun'):
            new = 'blitfun = NULL;'
        elif old.startswith('return'):
            new = 'return NULL;'
        else:
            new = '(SDL_BlitFunc) NULL :'
        s = s.replace(old, new)
    open(path, 'w').write(s)
PY

jobs=$(nproc)
common=(-G Ninja -DCMAKE_BUILD_TYPE=Release "-DCMAKE_C_FLAGS_RELEASE=-O2 -DNDEBUG"
        -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_ROOT_PATH="$prefix"
        -DBUILD_SHARED_LIBS=OFF -DCMAKE_POSITION_INDEPENDENT_CODE=OFF)

build() {  # name source-folder cmake-options...
  local name=$1 src=$2; shift 2
  local b=$dir/build/$name log=$dir/build/$name.log
  say "$name: building"
  if ! { emcmake cmake -S "$src" -B "$b" "${common[@]}" "$@" \
         && cmake --build "$b" -j "$jobs" \
         && cmake --install "$b"; } >"$log" 2>&1; then
    echo "web-deps.sh: building $name failed; the end of $log:" >&2
    tail -n 30 "$log" >&2
    return 1
  fi
  say "$name: done at $(( $(date +%s) - start )) s"
}

# SDL2 and freetype side by side (SDL2's configure is most of the time),
# then harfbuzz, SDL2_image and SDL2_mixer on them, then SDL2_ttf on all.
# No threads: a threaded build would need a cross-origin-isolated page.
# Off, as the page never uses them: joysticks and game controllers (their
# mapping table included), haptics, sensors, HIDAPI, power, locale and
# URLs; the dummy, disk and offscreen drivers, which only a named driver
# (SDL_AUDIODRIVER, SDL_VIDEODRIVER) ever picks. SDL's own iconv instead
# of the C library's, whose tables for Asian encodings are 130 kB: the
# libraries convert only between UTF-8, UCS-2 and Latin-1 (SDL_mixer's
# MP3 tags), which SDL's does alike.
sdl_off=(-DSDL_JOYSTICK=OFF -DSDL_HAPTIC=OFF -DSDL_SENSOR=OFF -DSDL_HIDAPI=OFF -DSDL_POWER=OFF
  -DSDL_LOCALE=OFF -DSDL_MISC=OFF -DSDL_DUMMYAUDIO=OFF -DSDL_DISKAUDIO=OFF -DSDL_DUMMYVIDEO=OFF
  -DSDL_OFFSCREEN=OFF -DSDL_SYSTEM_ICONV=OFF)
# Of the parts SDL_LEAN_AND_MEAN drops, those the page never runs: the
# software renderer (the page does not start without WebGL), YUV formats
# and RLE surfaces (asked for by nothing but the software renderer), and
# the blitters for what the page never blits: modulated, scaled or
# otherwise flagged blits (SDL_blit_auto.c, 64 kB), sources in RGB565 and
# under 8 bits a pixel. What it does blit keeps its blitters: texts
# blended onto texts (SDL_blit_A.c), pictures converted for their textures
# and shots (SDL_blit_N.c), grey (palette) pictures converted
# (SDL_blit_1.c); anything else would still be blitted, by SDL_Blit_Slow.
sdl_lean="-DSDL_VIDEO_RENDER_SW=0 -DSDL_HAVE_YUV=0 -DSDL_HAVE_RLE=0"
sdl_lean+=" -DSDL_HAVE_BLIT_AUTO=0 -DSDL_HAVE_BLIT_N_RGB565=0 -DSDL_HAVE_BLIT_0=0"
build SDL2 "$sdl" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_STATIC_PIC=OFF \
  -DSDL_TEST=OFF -DSDL_THREADS=OFF "${sdl_off[@]}" "-DCMAKE_C_FLAGS_RELEASE=-O2 -DNDEBUG $sdl_lean" &
p1=$!
# FreeType for size (-Os): it runs only as a text is made, a screen's few
# lines once, never in a frame that only draws.
build freetype "$(srcdir freetype)" -DFT_DISABLE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON \
  -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON "-DCMAKE_C_FLAGS_RELEASE=-Os -DNDEBUG" &
p2=$!
ok=1
wait $p1 || ok=0
wait $p2 || ok=0
[ $ok -eq 1 ] || exit 1

# Text is shaped with harfbuzz, as Debian's desktop SDL2_ttf is, so that the
# page measures, kerns and breaks every text as the desktop does. Its
# FreeType helpers are what SDL2_ttf shapes through. Built lean, for size
# (the code a phone fetches: 83 kB of brotli, against 190 kB built whole):
# none of what goes is used by shaping through FreeType, and the legacy
# 'kern' table the praise font kerns with stays.
hb_lean="-Os -DNDEBUG -DHB_LEAN -DHB_NO_MT -DHB_NO_AAT -DHB_NO_BORING_EXPANSION -DHB_NO_UCD_UNASSIGNED"
hb_lean+=" -DHB_NO_OT_SHAPE_FALLBACK -DHB_NO_FALLBACK_SHAPE"
# Nor are harfbuzz's own font functions (glyphs, advances and extents read
# from the font's tables), which SDL2_ttf replaces with FreeType's at once.
hb_lean+=" -DHB_NO_OT_FONT"
# Nor its Unicode tables (general category, script, composition, mirroring:
# 20 kB), whose answers change nothing for the game's texts: SDL2_ttf gives
# no script and left to right, the fonts have a glyph for every character
# (nothing to compose or decompose), and no text has a combining mark.
# Every character is then a letter of no script, as harfbuzz's own empty
# functions say.
hb_lean+=" -DHB_NO_UCD -DHB_NO_UNICODE_FUNCS"
# SDL2_ttf gives harfbuzz no script (HB_SCRIPT_UNKNOWN), for which it
# always picks its default shaper: the shapers only a script picks
# (Arabic, Indic, Khmer, Myanmar, Thai, the universal one ...) go, with
# their tables. So do the tracing strings (each function's whole
# signature, 80 kB) that the tracing, off, would print.
hb=$(srcdir harfbuzz)
hb_cut() {  # file old new: replaces the one line that is old
  local n
  n=$(grep -cxF "$2" "$hb/src/$1" || true)
  [ "$n" -eq 1 ] || { echo "web-deps.sh: harfbuzz's $1 no longer has '$2'" >&2; exit 1; }
  OLD=$2 NEW=$3 perl -0pi -e 's/^\Q$ENV{OLD}\E$/$ENV{NEW}/m' "$hb/src/$1"
}
hb_cut hb-ot-shaper.hh '  switch ((hb_tag_t) planner->props.script)' '  switch ((hb_tag_t) HB_SCRIPT_UNKNOWN)'
hb_cut hb.hh '#define HB_FUNC __PRETTY_FUNCTION__' '#define HB_FUNC ""'
build harfbuzz "$hb" -DHB_HAVE_FREETYPE=ON -DHB_BUILD_SUBSET=OFF -DHB_BUILD_UTILS=OFF \
  -DHB_HAVE_GLIB=OFF -DHB_HAVE_ICU=OFF -DHB_HAVE_GOBJECT=OFF -DHB_HAVE_INTROSPECTION=OFF \
  "-DCMAKE_CXX_FLAGS_RELEASE=$hb_lean" "-DCMAKE_C_FLAGS_RELEASE=$hb_lean" &
p3=$!
# SDL2_image: the game's pictures are PNG and JPEG only, read by stb; BMP
# goes with the other formats. SDL2_mixer: its sounds are MP3s, played as
# chunks; streaming WAV music goes.
build SDL2_image "$img" -DSDL2IMAGE_VENDORED=OFF -DSDL2IMAGE_DEPS_SHARED=OFF -DSDL2IMAGE_SAMPLES=OFF \
  -DSDL2IMAGE_BACKEND_STB=ON -DSDL2IMAGE_PNG=ON -DSDL2IMAGE_JPG=ON -DSDL2IMAGE_BMP=OFF \
  -DSDL2IMAGE_AVIF=OFF -DSDL2IMAGE_JXL=OFF -DSDL2IMAGE_TIF=OFF -DSDL2IMAGE_WEBP=OFF -DSDL2IMAGE_SVG=OFF \
  -DSDL2IMAGE_GIF=OFF -DSDL2IMAGE_LBM=OFF -DSDL2IMAGE_PCX=OFF -DSDL2IMAGE_PNM=OFF -DSDL2IMAGE_QOI=OFF \
  -DSDL2IMAGE_TGA=OFF -DSDL2IMAGE_XCF=OFF -DSDL2IMAGE_XPM=OFF -DSDL2IMAGE_XV=OFF &
p1=$!
build SDL2_mixer "$(srcdir libsdl2-mixer)" -DSDL2MIXER_VENDORED=OFF -DSDL2MIXER_DEPS_SHARED=OFF \
  -DSDL2MIXER_SAMPLES=OFF -DSDL2MIXER_CMD=OFF -DSDL2MIXER_MP3=ON -DSDL2MIXER_MP3_DRMP3=ON \
  -DSDL2MIXER_MP3_MPG123=OFF -DSDL2MIXER_FLAC=OFF -DSDL2MIXER_MOD=OFF -DSDL2MIXER_MIDI=OFF \
  -DSDL2MIXER_OPUS=OFF -DSDL2MIXER_VORBIS=OFF -DSDL2MIXER_WAVE=OFF &
p2=$!
wait $p1 || ok=0
wait $p2 || ok=0
wait $p3 || ok=0
[ $ok -eq 1 ] || exit 1
# SDL2_ttf without outlined glyphs (TTF_SetFontOutline, which the game
# never calls, would leave the glyphs as they are), so without FreeType's stroker.
ttf=$(srcdir libsdl2-ttf)
n=$(grep -cxF '                FT_Glyph_Stroke(&glyph, stroker, 1 /* delete the original glyph */);' "$ttf/SDL_ttf.c" || true)
[ "$n" -eq 1 ] || { echo "web-deps.sh: SDL2_ttf's SDL_ttf.c no longer strokes as expected" >&2; exit 1; }
perl -0pi -e 's/            if \(font->outline_val > 0\) \{\n                FT_Stroker stroker;.*?FT_Stroker_Done\(stroker\);\n            \}\n//s' "$ttf/SDL_ttf.c"
! grep -q 'FT_Stroker' "$ttf/SDL_ttf.c" || { echo "web-deps.sh: SDL2_ttf's stroker is still there" >&2; exit 1; }
build SDL2_ttf "$ttf" -DSDL2TTF_VENDORED=OFF -DSDL2TTF_HARFBUZZ=ON -DSDL2TTF_SAMPLES=OFF || exit 1

{
  for s in "${sources[@]}"; do echo "${dsc[$s]%.dsc}"; done
  echo "$compiler"
  echo "recipe sha256 $recipe"
} >"$dir/versions.txt"
# The sources and build trees are not needed once installed.
rm -rf "$dir/src" "$dir/build"
touch "$dir/done"
say "built in $(( $(date +%s) - start )) s: $prefix"
print_environment
