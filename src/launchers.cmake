# The two launchers: varnok (desktop) and varnok-web (the web preloader). Both open their window
# through the SDL backend and run --headless on the headless backend.
target_compile_definitions(varnok_myapp PRIVATE VARNOK_DEFAULT_ASSETS="${PROJECT_SOURCE_DIR}/assets")
target_link_libraries(varnok_myapp PUBLIC varnok_engine_sdl varnok_engine_headless)
add_executable(varnok ${CMAKE_CURRENT_SOURCE_DIR}/VarnokApp.cpp)
target_link_libraries(varnok PRIVATE varnok_client)
add_executable(varnok-web ${CMAKE_CURRENT_SOURCE_DIR}/myapp/LoadingMain.cpp)
target_link_libraries(varnok-web PRIVATE varnok_client)
