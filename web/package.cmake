# Puts the page together in SITE (run by the kavessa_web_page target):
#   the page's own files; the assets in assets/ (the art from ART, as
#   web/art.mjs recompressed it, fonts from FONTS, as web/fonts.py cut them) with assets.json saying which are for
#   every screen and which for plain or dense ("@2x") screens, and in which order they are fetched (ORDER); icons
#   rendered from the game's art; the manifest; and the service worker,
#   whose version is a hash of every file it serves.
cmake_minimum_required(VERSION 3.25)

# Colours from the title screen's art: its night sky and its stage.
set(THEME_COLOR "#2e1266")
set(BACKGROUND_COLOR "#120733")

file(MAKE_DIRECTORY "${SITE}/assets" "${SITE}/icons" "${WORK}")

configure_file("${SOURCE}/index.html" "${SITE}/index.html" @ONLY)
configure_file("${SOURCE}/manifest.webmanifest.in" "${SITE}/manifest.webmanifest" @ONLY)
# The page's scripts go out minified (web/minify.mjs): their comments and
# long local names are half of their bytes as sent.
foreach(f page.js loading.js mirror.js decoder-worker.js)
  if(NOT EXISTS "${SITE}/${f}" OR "${SOURCE}/${f}" IS_NEWER_THAN "${SITE}/${f}"
     OR "${SOURCE}/minify.mjs" IS_NEWER_THAN "${SITE}/${f}")
    execute_process(COMMAND "${NODE}" "${SOURCE}/minify.mjs" "${SOURCE}/${f}" "${SITE}/${f}" RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR "minifying ${f} failed")
    endif()
  endif()
endforeach()

# --- assets ----------------------------------------------------------------

file(GLOB_RECURSE found RELATIVE "${ASSETS}" "${ASSETS}/*.png" "${ASSETS}/*.jpg" "${ASSETS}/*.mp3"
     "${ASSETS}/*.otf" "${ASSETS}/*.ttf")
list(SORT found)
set(common "")
set(plain "")
set(dense "")
# The desktop's window icon is no part of the page.
list(REMOVE_ITEM found icon.png)
file(REMOVE "${SITE}/assets/icon.png")
foreach(f IN LISTS found)
  # Art as web/art.mjs recompressed it, fonts as web/fonts.py cut them,
  # the rest as it is.
  if(EXISTS "${ART}/${f}")
    configure_file("${ART}/${f}" "${SITE}/assets/${f}" COPYONLY)
  elseif(EXISTS "${FONTS}/${f}")
    configure_file("${FONTS}/${f}" "${SITE}/assets/${f}" COPYONLY)
  else()
    configure_file("${ASSETS}/${f}" "${SITE}/assets/${f}" COPYONLY)
  endif()
  get_filename_component(dir "${f}" DIRECTORY)
  get_filename_component(stem "${f}" NAME_WLE)
  get_filename_component(ext "${f}" LAST_EXT)
  if(dir)
    set(dir "${dir}/")
  endif()
  if(stem MATCHES "@2x$")
    list(APPEND dense "\"${f}\"")
  elseif(EXISTS "${ASSETS}/${dir}${stem}@2x${ext}")
    list(APPEND plain "\"${f}\"")
  else()
    list(APPEND common "\"${f}\"")
  endif()
endforeach()
list(JOIN common ", " common_json)
list(JOIN plain ", " plain_json)
list(JOIN dense ", " dense_json)
# The sizes of what a first visit downloads, for the page's count of the
# bytes still to come.
set(sizes "")
foreach(f kavessa-trivia.js kavessa-trivia.wasm kavessa-decoder.js kavessa-decoder.wasm)
  file(SIZE "${SITE}/${f}" n)
  list(APPEND sizes "\"${f}\": ${n}")
endforeach()
foreach(f IN LISTS found)
  file(SIZE "${SITE}/assets/${f}" n)
  list(APPEND sizes "\"assets/${f}\": ${n}")
endforeach()
list(JOIN sizes ", " sizes_json)
# The order the page fetches them in: groups of plain names, the title's first.
file(READ "${ORDER}" order_json)
string(STRIP "${order_json}" order_json)
file(WRITE "${WORK}/assets.json" "{\n  \"common\": [${common_json}],\n  \"plain\": [${plain_json}],\n  \"dense\": [${dense_json}],\n  \"sizes\": {${sizes_json}},\n  \"order\": ${order_json}\n}\n")
configure_file("${WORK}/assets.json" "${SITE}/assets.json" COPYONLY)

# --- icons -----------------------------------------------------------------

configure_file("${ARTSRC}/startPage.svg" "${WORK}/startPage.svg" COPYONLY)
configure_file("${ARTSRC}/Star-Active.svg" "${WORK}/Star-Active.svg" COPYONLY)
set(icons "")
foreach(kind icon maskable)
  if(kind STREQUAL "icon")
    set(STAR_AT 56)
    set(STAR_SIZE 400)
  else()
    set(STAR_AT 106)
    set(STAR_SIZE 300)
  endif()
  configure_file("${SOURCE}/icon.svg.in" "${WORK}/${kind}.svg" @ONLY)
  foreach(size 192 512)
    set(png "${SITE}/icons/${kind}-${size}.png")
    if(NOT EXISTS "${png}" OR "${WORK}/${kind}.svg" IS_NEWER_THAN "${png}" OR "${ARTSRC}/Star-Active.svg" IS_NEWER_THAN "${png}"
       OR "${ARTSRC}/startPage.svg" IS_NEWER_THAN "${png}")
      execute_process(COMMAND "${RSVG}" -w ${size} -h ${size} -f png -o "${png}" "${WORK}/${kind}.svg"
                      RESULT_VARIABLE failed)
      if(failed)
        message(FATAL_ERROR "rendering ${png} failed")
      endif()
    endif()
    list(APPEND icons "icons/${kind}-${size}.png")
  endforeach()
endforeach()
# The tab's own icon: a browser shows it at 16 to 48 pixels, and a 192 one
# would be 30 kB of every first visit.
set(png "${SITE}/icons/icon-48.png")
if(NOT EXISTS "${png}" OR "${WORK}/icon.svg" IS_NEWER_THAN "${png}")
  execute_process(COMMAND "${RSVG}" -w 48 -h 48 -f png -o "${png}" "${WORK}/icon.svg" RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "rendering ${png} failed")
  endif()
endif()

# --- the service worker ------------------------------------------------------

# The icons are for installing, which needs the network anyway: a phone
# keeps only the one the page shows (its favicon), not 330 kB more of them.
set(shell index.html loading.js page.js mirror.js kavessa-trivia.js kavessa-trivia.wasm decoder-worker.js kavessa-decoder.js
    kavessa-decoder.wasm manifest.webmanifest assets.json
    icons/icon-48.png)
foreach(f IN LISTS common)
  string(REPLACE "\"" "" f "${f}")
  list(APPEND shell "assets/${f}")
endforeach()
set(art "")
foreach(f IN LISTS plain dense)
  string(REPLACE "\"" "" f "${f}")
  list(APPEND art "assets/${f}")
endforeach()

set(hashes "")
foreach(f IN LISTS shell art)
  if(NOT EXISTS "${SITE}/${f}")
    message(FATAL_ERROR "the page has no ${f}")
  endif()
  file(SHA256 "${SITE}/${f}" h)
  string(APPEND hashes "${f} ${h}\n")
endforeach()
string(SHA256 VERSION "${hashes}")
string(SUBSTRING "${VERSION}" 0 16 VERSION)

list(TRANSFORM shell PREPEND "\"")
list(TRANSFORM shell APPEND "\"")
list(JOIN shell ", " SHELL)
set(SHELL "[${SHELL}]")
list(TRANSFORM art PREPEND "\"")
list(TRANSFORM art APPEND "\"")
list(JOIN art ", " ART)
set(ART "[${ART}]")
configure_file("${SOURCE}/sw.js.in" "${SITE}/sw.js" @ONLY)
file(WRITE "${SITE}/version.txt" "${VERSION}\n")
