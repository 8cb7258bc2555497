# Imported targets for the system libraries the project uses (Debian packages, see scripts/deps.sh).
# The browser build has its own (cmake/web/Deps.cmake).
if(EMSCRIPTEN)
include(${CMAKE_CURRENT_LIST_DIR}/web/Deps.cmake)
else()
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
pkg_check_modules(SDL2_IMAGE REQUIRED IMPORTED_TARGET SDL2_image)
pkg_check_modules(SDL2_MIXER REQUIRED IMPORTED_TARGET SDL2_mixer)
pkg_check_modules(CAIRO REQUIRED IMPORTED_TARGET cairo)
# Text: HarfBuzz shapes, FreeType reads the faces, cairo-ft draws them, libunibreak finds the
# line-break opportunities.
pkg_check_modules(HARFBUZZ REQUIRED IMPORTED_TARGET harfbuzz)
pkg_check_modules(FREETYPE REQUIRED IMPORTED_TARGET freetype2)
pkg_check_modules(CAIRO_FT REQUIRED IMPORTED_TARGET cairo-ft)
pkg_check_modules(UNIBREAK REQUIRED IMPORTED_TARGET libunibreak)
pkg_check_modules(CURL REQUIRED IMPORTED_TARGET libcurl)
pkg_check_modules(PUGIXML REQUIRED IMPORTED_TARGET pugixml)
find_package(nlohmann_json REQUIRED)
find_package(OpenSSL REQUIRED)
# What only the tests and benchmarks need (scripts/deps.sh --test installs it): where it is missing
# the game and the server still build, and the tests or benchmarks are left out with a word.
find_package(GTest QUIET)
find_package(benchmark QUIET)
# The tests and the benchmark talk to the server with cpp-httplib's client. Debian ships its
# implementation as a compiled library built with OpenSSL, zlib and Brotli support; its
# pkg-config file carries the matching defines, which must be used so that the class layouts agree.
pkg_check_modules(HTTPLIB QUIET IMPORTED_TARGET GLOBAL cpp-httplib)
set(VARNOK_CAN_TEST OFF)
if(GTest_FOUND AND HTTPLIB_FOUND)
  set(VARNOK_CAN_TEST ON)
else()
  message(STATUS "Tests left out: GoogleTest or cpp-httplib is missing (scripts/deps.sh --test)")
endif()
set(VARNOK_CAN_BENCH OFF)
if(VARNOK_BENCH AND VARNOK_CAN_TEST AND benchmark_FOUND)
  set(VARNOK_CAN_BENCH ON)
elseif(VARNOK_BENCH)
  message(STATUS "Benchmarks left out: Google Benchmark is missing (scripts/deps.sh --test)")
endif()
endif() # EMSCRIPTEN

# Links TARGET with every object of the given project libraries, so that classes that register
# themselves from their own object file are all there even when nothing names them. A static
# library's objects are added to the target itself (the archives stay on the link line for the
# rest, where the linker then finds every symbol already defined): linking the archives
# themselves with --whole-archive brought a layer in twice when it also came in through the layer
# above it. A shared library is loaded whole anyway, so it is simply linked.
function(varnok_link_whole target)
  foreach(lib ${ARGN})
    get_target_property(kind ${lib} TYPE)
    if(kind STREQUAL "STATIC_LIBRARY")
      target_sources(${target} PRIVATE $<TARGET_OBJECTS:${lib}>)
    endif()
    target_link_libraries(${target} PRIVATE ${lib})
  endforeach()
endfunction()

# Adds a gtest executable named NAME from the given sources, linked with LIBS, registered in CTest.
function(varnok_test name)
  if(EMSCRIPTEN)
    varnok_web_test(${name} ${ARGN}) # cmake/web/Tests.cmake
    return()
  endif()
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "VARNOK_SOURCE_DIR=${PROJECT_SOURCE_DIR};SDL_VIDEODRIVER=dummy;SDL_AUDIODRIVER=dummy")
endfunction()
