# The tests of the browser build: the engine's and the client's test programs that need no window,
# no threads and no sockets, built with the web toolchain and run under node (CMake's emulator,
# cmake/web/Toolchain.cmake), so that `ctest --test-dir build/web` finds what only WebAssembly
# gets wrong: an indirect call through a pointer of the wrong type traps there ("function
# signature mismatch"), which no desktop build notices. GoogleTest is built here from Debian's
# sources (/usr/src/googletest), without threads.
#
# What is left out, by area (a folder under tests/) or by file, each group with its reason:
set(VARNOK_WEB_TEST_EXCLUDED_AREAS
  # Windows, the SDL backend, SDL_mixer's sound: the browser build has neither.
  engine/platform engine/media
  # Sockets, HTTP and TLS against real peers on loopback: a page has no sockets, and the test
  # peers (tests/support's compiled part) stand on cpp-httplib, OpenSSL and threads.
  engine/net support mynet/controller mygame/model/chat mygame/net
  # The server, its tools, the desktop launchers and the scripts that start them: desktop
  # programs only.
  server run tools/art tools/bot tools/demo tools/skinview bench myapp
  # The screens, played against the real varnok-server in the test process (tests/mygame/vc's
  # ScreenWorld), which is not built here.
  mygame/vc mygame/vc/controlpanel mygame/vc/ground mygame/vc/layout mygame/vc/login)
set(VARNOK_WEB_TEST_EXCLUDED_FILES
  # Worker threads (the page runs offloaded work in place; -pthread needs a cross-origin
  # isolated page).
  engine/core/LoopOffloadTest.cpp
  # HTTP and the on-disk HTTP cache against a real server on loopback (the local files' test
  # serves the same files over HTTP beside them).
  engine/loader/HttpFetchTest.cpp engine/loader/FetchCacheTest.cpp
  engine/loader/FetcherLocalFilesTest.cpp
  # Sounds that play and complete in virtual time on the desktop's null audio backend; the
  # browser's sound (engine/platform/web/WebSound.cpp) is a backend of its own.
  common/center/SoundCenterTest.cpp
  # A child process (fork) that ends while services look each other up: a page has no processes.
  mkit/utils/core/SingletonExitTest.cpp
  # Loaders, resource lists and network pictures fetched from a real HTTP server on loopback.
  common/center/LoaderCenterTest.cpp common/net/resource/ResourceLoaderTest.cpp
  mkit/display/NetImgTest.cpp mkit/net/MoLoaderTest.cpp mkit/net/MoLoaderOffLoopTest.cpp
  mkit/ui/containers/MoImgContainerTest.cpp
  # Whole games against the real varnok-server, and failures against real failing peers.
  mygame/ServerPlayTest.cpp mygame/TlsPlayTest.cpp mygame/model/ModelFailureTest.cpp
  # A fight's chat lines, heard by a real chat relay on loopback.
  mygame/model/fight/FightModelTest.cpp
  # The server's own result codes, read from its sources (the server is not built here).
  mygame/model/ResultCodeTest.cpp)
# Single tests that need what the browser has not, by GoogleTest name, with their reason:
set(VARNOK_WEB_TEST_EXCLUDED_CASES
  # A post from another thread: no threads.
  Loop.TasksPostedFromOtherThreadsRunOnTheLoop
  # Local time under a TZ set by the test: the browser build's local time is the JavaScript
  # engine's, which setenv("TZ") does not move.
  Paster.TimestampFormatInLocalTime
  # The caller's class in the trace tag: clang 14's __builtin_FUNCTION (tests/fuzz/shim's
  # source_location) names the function alone, so the browser's tags read "[/load()]".
  CT.TraceTagsTheCallerAndJoinsValuesWithSpaces)

set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
foreach(lib gtest gtest_main gmock gmock_main)
  # Debian's sources, not ours: their warnings are not this project's to fix.
  target_compile_options(${lib} PRIVATE -w)
endforeach()
# (GoogleTest's own lists name them GTest::gtest, GTest::gmock and GTest::gtest_main.)

# The test peers' libraries (tests/support, tests/server) are not built here: a program that
# needs them is in the lists above.
set(VARNOK_WEB_TEST_UNBUILT_LIBS varnok_test_support varnok_server_test_support varnok_engine_sdl)

# varnok_test (cmake/Deps.cmake) in the browser build: the program runs under node with the real
# file system (the fonts, the source tree's assets, temporary folders) and the process's
# environment (cmake/web/node-env.js), and its exit status is the tests' result.
function(varnok_web_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  set(sources)
  foreach(s ${T_SOURCES})
    file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR}/tests ${s})
    if(NOT rel IN_LIST VARNOK_WEB_TEST_EXCLUDED_FILES)
      list(APPEND sources ${s})
    endif()
  endforeach()
  set(libs)
  foreach(l ${T_LIBS})
    if(NOT l IN_LIST VARNOK_WEB_TEST_UNBUILT_LIBS)
      list(APPEND libs ${l})
    endif()
  endforeach()
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${libs} GTest::gtest GTest::gmock GTest::gtest_main)
  # -O1 at the link: the test programs skip binaryen's whole-program passes (about 40 s a program
  # on one core, 3 s without); their code is compiled as the page's is.
  target_link_options(${name} PRIVATE -O1 -sNODERAWFS=1 -sENVIRONMENT=node -sEXIT_RUNTIME=1
    -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=64MB
    "SHELL:--pre-js ${PROJECT_SOURCE_DIR}/cmake/web/node-env.js")
  set_property(TARGET ${name} APPEND PROPERTY LINK_DEPENDS ${PROJECT_SOURCE_DIR}/cmake/web/node-env.js)
  string(REPLACE ";" ":" excluded "${VARNOK_WEB_TEST_EXCLUDED_CASES}")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 120 TEST_FILTER "-${excluded}"
    PROPERTIES ENVIRONMENT "VARNOK_SOURCE_DIR=${PROJECT_SOURCE_DIR};NODE_PATH=/usr/share/nodejs")
endfunction()
