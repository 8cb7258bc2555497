# The engine of the browser build (included by engine/CMakeLists.txt under emscripten): the same
# sources as the desktop's, less those that stand on what the browser has no library for, with
# the browser's own backend, engine/platform/web/, in the same library (the client's layers link
# only varnok_engine, and the browser has no other backend). What is left out, and what takes its
# place:
#   util/Md5 (OpenSSL)                       platform/web/WebMd5.cpp
#   net/HttpClient, net/CurlLibrary, net/TlsSession (libcurl, OpenSSL), loader/Decode (SDL2_image),
#   media/Sound (SDL2_mixer)                 nothing yet: a program that uses them does not link
set(VARNOK_WEB_REPLACED net/HttpClient net/CurlLibrary net/TlsSession util/Md5 loader/Decode media/Sound)
file(GLOB_RECURSE ENGINE_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
list(FILTER ENGINE_SOURCES EXCLUDE REGEX "/engine/platform/(sdl|headless)/")
foreach(replaced ${VARNOK_WEB_REPLACED})
  list(FILTER ENGINE_SOURCES EXCLUDE REGEX "/engine/${replaced}\\.cpp$")
endforeach()
add_library(varnok_engine STATIC ${ENGINE_SOURCES})
target_include_directories(varnok_engine PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(varnok_engine PUBLIC PkgConfig::CAIRO PkgConfig::CAIRO_FT PkgConfig::HARFBUZZ
  PkgConfig::FREETYPE PkgConfig::UNIBREAK PkgConfig::PUGIXML nlohmann_json::nlohmann_json
  Threads::Threads)

foreach(backend headless)
  file(GLOB_RECURSE BACKEND_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/platform/${backend}/*.cpp)
  if(BACKEND_SOURCES)
    add_library(varnok_engine_${backend} STATIC ${BACKEND_SOURCES})
    target_link_libraries(varnok_engine_${backend} PUBLIC varnok_engine)
  endif()
endforeach()
