# The engine of the browser build (included by engine/CMakeLists.txt under emscripten): the same
# sources as the desktop's, less those that stand on what the browser has no library for, with
# the browser's own backend, engine/platform/web/, in the same library (the client's layers link
# only varnok_engine, and the browser has no other backend). What is left out, and what takes its
# place (engine/platform/web/):
#   util/Md5 (OpenSSL)                        WebMd5.cpp
#   net/HttpClient, net/CurlLibrary (libcurl) WebHttpClient.cpp, on emscripten_fetch
#   net/TcpSocket, net/TlsSession (OpenSSL)   WebTcpSocket.cpp: a WebSocket (a page has no TCP)
#   loader/Decode (SDL2_image)                WebDecode.cpp, WebPicture.cpp: stb_image
#   media/Sound (SDL2_mixer)                  WebSound.cpp, WebVoices.cpp: Web Audio
set(VARNOK_WEB_REPLACED net/HttpClient net/CurlLibrary net/TcpSocket net/TlsSession util/Md5
    loader/Decode media/Sound media/AlsaQuiet)
file(GLOB_RECURSE ENGINE_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
list(FILTER ENGINE_SOURCES EXCLUDE REGEX "/engine/platform/(sdl|headless)/")
list(FILTER ENGINE_SOURCES EXCLUDE REGEX "/engine/platform/web/.*Test\\.cpp$")
foreach(replaced ${VARNOK_WEB_REPLACED})
  list(FILTER ENGINE_SOURCES EXCLUDE REGEX "/engine/${replaced}\\.cpp$")
endforeach()
add_library(varnok_engine STATIC ${ENGINE_SOURCES})
target_include_directories(varnok_engine PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(varnok_engine PUBLIC PkgConfig::CAIRO PkgConfig::CAIRO_FT PkgConfig::HARFBUZZ
  PkgConfig::FREETYPE PkgConfig::UNIBREAK PkgConfig::PUGIXML nlohmann_json::nlohmann_json
  Threads::Threads)
# stb_image (Debian's libstb-dev) for the pictures; emcc does not look under /usr/include itself.
find_path(VARNOK_STB_INCLUDE stb_image.h PATHS /usr/include/stb NO_CMAKE_FIND_ROOT_PATH NO_DEFAULT_PATH)
if(NOT VARNOK_STB_INCLUDE)
  message(FATAL_ERROR "stb_image.h not found in /usr/include/stb: apt-get install libstb-dev")
endif()
set_source_files_properties(${CMAKE_CURRENT_SOURCE_DIR}/platform/web/WebPicture.cpp PROPERTIES
  COMPILE_OPTIONS "-isystem;${VARNOK_STB_INCLUDE}")
# HTTP through the browser (emscripten_fetch), the chat's socket through its WebSocket, the
# local storage's folder on IndexedDB (IDBFS).
target_link_options(varnok_engine PUBLIC -sFETCH=1 -lwebsocket.js -lidbfs.js)

foreach(backend headless)
  file(GLOB_RECURSE BACKEND_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/platform/${backend}/*.cpp)
  if(BACKEND_SOURCES)
    add_library(varnok_engine_${backend} STATIC ${BACKEND_SOURCES})
    target_link_libraries(varnok_engine_${backend} PUBLIC varnok_engine)
  endif()
endforeach()
