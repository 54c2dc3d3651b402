# The libraries of the browser build. SDL2, SDL2_image, SDL2_ttf, SDL2_mixer
# and freetype come built for WebAssembly from scripts/web-deps.sh (pass its
# prefix as CMAKE_PREFIX_PATH and CMAKE_FIND_ROOT_PATH). Static-only
# installs name their targets "...-static": the desktop's names are given
# to them here, so the backend links as it is.
find_package(SDL2 REQUIRED CONFIG)
find_package(SDL2_image REQUIRED CONFIG)
find_package(SDL2_ttf REQUIRED CONFIG)
find_package(SDL2_mixer REQUIRED CONFIG)
foreach(lib SDL2::SDL2 SDL2_image::SDL2_image SDL2_ttf::SDL2_ttf SDL2_mixer::SDL2_mixer)
  if(NOT TARGET ${lib})
    if(NOT TARGET ${lib}-static)
      message(FATAL_ERROR "neither ${lib} nor ${lib}-static is in the WebAssembly prefix")
    endif()
    add_library(${lib} ALIAS ${lib}-static)
  endif()
endforeach()

# nlohmann-json is headers alone: Debian's, copied out of /usr/include so
# that no other host header can come in with them.
find_path(KAVESSA_NLOHMANN_DIR nlohmann/json.hpp PATHS /usr/include NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
if(NOT KAVESSA_NLOHMANN_DIR)
  message(FATAL_ERROR "nlohmann/json.hpp not found; install the Debian package nlohmann-json3-dev")
endif()
file(COPY ${KAVESSA_NLOHMANN_DIR}/nlohmann DESTINATION ${CMAKE_BINARY_DIR}/host-headers)
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
set_target_properties(nlohmann_json::nlohmann_json PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES ${CMAKE_BINARY_DIR}/host-headers)

# Compiled and linked for size: against -O3 the wasm is 6 % smaller (27 kB
# less as brotli), which a phone's first visit needs to stay within 3 MB.
# Its effect on frame time is not yet told apart from the noise here
# (bench/README.md).
set(CMAKE_CXX_FLAGS_RELEASE "-Os -DNDEBUG")
set(CMAKE_C_FLAGS_RELEASE "-Os -DNDEBUG")
