# The browser build: Debian's emscripten, with the libraries that scripts/web-deps.sh builds from
# Debian's source packages. Used by the "web" preset (CMakePresets.json):
#   scripts/web-deps.sh && cmake --preset web && cmake --build --preset web
# VARNOK_WEB_PREFIX names the libraries' tree (default: the last one web-deps.sh built).
include(/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake)

if(NOT VARNOK_WEB_PREFIX)
  if(DEFINED ENV{VARNOK_WEB_PREFIX})
    set(VARNOK_WEB_PREFIX "$ENV{VARNOK_WEB_PREFIX}")
  elseif(DEFINED ENV{VARNOK_WEB_CACHE})
    set(VARNOK_WEB_PREFIX "$ENV{VARNOK_WEB_CACHE}/current")
  else()
    set(VARNOK_WEB_PREFIX "$ENV{HOME}/.cache/varnok-web/current")
  endif()
endif()
get_filename_component(VARNOK_WEB_PREFIX "${VARNOK_WEB_PREFIX}" REALPATH)
if(NOT EXISTS "${VARNOK_WEB_PREFIX}/.complete")
  message(FATAL_ERROR "No finished web libraries in ${VARNOK_WEB_PREFIX}: run scripts/web-deps.sh")
endif()
set(VARNOK_WEB_PREFIX "${VARNOK_WEB_PREFIX}" CACHE PATH "the web libraries' tree (scripts/web-deps.sh)")
list(APPEND CMAKE_FIND_ROOT_PATH "${VARNOK_WEB_PREFIX}")
# pkg-config finds only the web tree's .pc files, never the system's, and prefixes their paths
# with nothing (they name the tree's own folders already).
set(ENV{PKG_CONFIG_LIBDIR} "${VARNOK_WEB_PREFIX}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")

# emcc's JavaScript optimiser (-O2 and above) needs Debian's acorn from there: for CMake's own
# checks now, and for every link of the build (which does not see this environment).
set(ENV{NODE_PATH} "/usr/share/nodejs")
set(CMAKE_C_LINKER_LAUNCHER env NODE_PATH=/usr/share/nodejs)
set(CMAKE_CXX_LINKER_LAUNCHER env NODE_PATH=/usr/share/nodejs)
# Node 20's own fetch would take the place of the one the emscripten runtime expects.
# Debian's Emscripten.cmake has put plain nodejs in the cache already: this one takes its place.
set(CMAKE_CROSSCOMPILING_EMULATOR "/usr/bin/node;--no-experimental-fetch" CACHE STRING
    "runs the built .js programs" FORCE)

# libc++ 13 has no <source_location>: the same class on the compiler's builtins.
get_filename_component(_varnok_root "${CMAKE_CURRENT_LIST_DIR}/../.." ABSOLUTE)
# The engine and the client catch exceptions (a picture that is none, a file that cannot be
# read): emscripten's default would abort the page at the first throw.
set(CMAKE_CXX_FLAGS_INIT "-isystem ${_varnok_root}/tests/fuzz/shim -fexceptions")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-fexceptions")
