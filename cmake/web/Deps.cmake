# The libraries of the browser build, from the tree scripts/web-deps.sh built (VARNOK_WEB_PREFIX,
# set by cmake/web/Toolchain.cmake). They carry the names the desktop build's pkg-config targets
# have, so that the engine links them the same way; each static archive lists what it needs after
# it. What the browser has no library for (SDL2, libcurl, OpenSSL) has no target here: the engine
# leaves out the parts that use them (engine/CMakeLists.txt).
set(_web "${VARNOK_WEB_PREFIX}")
function(varnok_web_lib name)
  cmake_parse_arguments(L "" "" "ARCHIVES;INCLUDES;LINKS" ${ARGN})
  add_library(${name} INTERFACE IMPORTED GLOBAL)
  set(libs)
  foreach(a ${L_ARCHIVES})
    if(NOT EXISTS "${_web}/lib/lib${a}.a")
      message(FATAL_ERROR "${_web}/lib/lib${a}.a is missing: run scripts/web-deps.sh")
    endif()
    list(APPEND libs "${_web}/lib/lib${a}.a")
  endforeach()
  set(incs "${_web}/include")
  foreach(i ${L_INCLUDES})
    list(APPEND incs "${_web}/include/${i}")
  endforeach()
  set_target_properties(${name} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${incs}"
                        INTERFACE_LINK_LIBRARIES "${libs};${L_LINKS}")
endfunction()

varnok_web_lib(PkgConfig::ZLIB ARCHIVES z)
varnok_web_lib(PkgConfig::PNG ARCHIVES png16 LINKS PkgConfig::ZLIB)
varnok_web_lib(PkgConfig::FREETYPE ARCHIVES freetype INCLUDES freetype2 LINKS PkgConfig::PNG)
varnok_web_lib(PkgConfig::PIXMAN ARCHIVES pixman-1 INCLUDES pixman-1)
varnok_web_lib(PkgConfig::CAIRO ARCHIVES cairo INCLUDES cairo
               LINKS PkgConfig::PIXMAN PkgConfig::FREETYPE PkgConfig::PNG)
varnok_web_lib(PkgConfig::CAIRO_FT INCLUDES cairo LINKS PkgConfig::CAIRO PkgConfig::FREETYPE)
varnok_web_lib(PkgConfig::HARFBUZZ ARCHIVES harfbuzz INCLUDES harfbuzz LINKS PkgConfig::FREETYPE)
varnok_web_lib(PkgConfig::UNIBREAK ARCHIVES unibreak)
varnok_web_lib(PkgConfig::PUGIXML ARCHIVES pugixml)
find_package(nlohmann_json REQUIRED)
# No threads in the browser build: they need the page to be cross-origin isolated, and the loop
# runs offloaded work in place where there are no workers.
add_library(Threads::Threads INTERFACE IMPORTED GLOBAL)

# The tests that need no window, threads or sockets run under node (cmake/web/Tests.cmake), with
# GoogleTest from Debian's sources; no benchmarks.
set(VARNOK_CAN_TEST OFF)
if(EXISTS /usr/src/googletest/CMakeLists.txt)
  include(${CMAKE_CURRENT_LIST_DIR}/Tests.cmake)
  set(VARNOK_CAN_TEST ON)
else()
  message(STATUS "Tests left out: /usr/src/googletest is missing (apt-get install googletest)")
endif()
set(VARNOK_CAN_BENCH OFF)
