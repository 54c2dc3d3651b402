#!/usr/bin/env bash
# Builds the browser version into build/web/ and serves it:
#   scripts/web.sh                 build, then serve on http://127.0.0.1:8080/
#   scripts/web.sh --build-only    build only
#   scripts/web.sh --host ADDR     serve on ADDR (0.0.0.0 for a phone on the
#                                  same network: it prints the addresses to
#                                  open) instead of loopback
#   scripts/web.sh --port N        serve on port N
#   scripts/web.sh --assets DIR    take the art, sounds and fonts from DIR, a
#                                  desktop build's asset folder (the test
#                                  command passes build/ci/assets)
# Everything comes from Debian packages: emscripten, and the SDL2 libraries
# built for WebAssembly once by scripts/web-deps.sh into a cache outside the
# clone. The art, sounds and fonts are the desktop build's (release preset,
# unless --assets names another build's).
set -euo pipefail
cd "$(dirname "$0")/.."

serve=1 host=127.0.0.1 port=8080 assets=""
while [ $# -gt 0 ]; do
  case "$1" in
    --build-only) serve=0 ;;
    --host) host=${2:?--host needs an address}; shift ;;
    --port) port=${2:?--port needs a number}; shift ;;
    --assets) assets=${2:?--assets needs a folder}; shift ;;
    -h|--help) sed -n '2,15p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "web.sh: unknown option '$1' (try --help)" >&2; exit 2 ;;
  esac
  shift
done
case "$port" in ''|*[!0-9]*) echo "web.sh: --port needs a number, got '$port'" >&2; exit 2 ;; esac
# A port in use is told now, not after a build of minutes (the server
# tells it again if the port is taken meanwhile).
if [ $serve -eq 1 ]; then
  node web/server.mjs --check --host "$host" --port "$port" || exit 2
fi

# The assets, made by the desktop build's tools.
scripts/deps.sh
if [ -z "$assets" ]; then
  cmake --preset release >/dev/null
  cmake --build --preset release --target kavessa_assets
  assets=$PWD/build/release/assets
fi
if [ ! -f "$assets/click.mp3" ]; then
  echo "web.sh: '$assets' is no built asset folder (build a desktop preset first)" >&2
  exit 2
fi
assets=$(cd "$assets" && pwd)

# The compiler and the WebAssembly libraries; their environment.
eval "$(scripts/web-deps.sh --env)"
# Debian's emscripten ships a frozen prebuilt library cache that holds all
# this game links; nothing is built into it or downloaded.
export EM_FROZEN_CACHE=1

site=$PWD/build/web
# The prefix changes with the libraries' versions: a build configured
# against another one starts its configuration afresh.
if [ "$(cat build/web-cmake/wasm-prefix 2>/dev/null)" != "$KAVESSA_WASM_PREFIX" ]; then
  rm -f build/web-cmake/CMakeCache.txt
fi
emcmake cmake -S . -B build/web-cmake -G Ninja -DCMAKE_BUILD_TYPE=Release -DKAVESSA_WERROR=ON \
  -DKAVESSA_TESTS=OFF -DKAVESSA_BENCH=OFF \
  -DCMAKE_PREFIX_PATH="$KAVESSA_WASM_PREFIX" -DCMAKE_FIND_ROOT_PATH="$KAVESSA_WASM_PREFIX" \
  -DKAVESSA_WEB_ASSETS="$assets" -DKAVESSA_WEB_SITE="$site" >/dev/null
echo "$KAVESSA_WASM_PREFIX" >build/web-cmake/wasm-prefix
cmake --build build/web-cmake
echo "web.sh: the page is in $site"

[ $serve -eq 1 ] || exit 0
# Served as a static host serves it: the precompressed brotli files where
# the browser takes them, else gzip (web/server.mjs, node's alone). It says
# where it serves, and a port in use with one line and status 2.
echo "web.sh: Ctrl-C stops the server"
exec node web/server.mjs "$site" --host "$host" --port "$port"
