# The install (FHS places, prefix /usr for the packages) and the two Debian packages CPack
# builds from it:
#   varnok         the desktop client (varnok, varnok-web) in /usr/games, its resources in
#                  /usr/share/varnok, a menu entry, hicolor icons, manual pages;
#   varnok-server  the game server, chat relay and image site in /usr/sbin with a systemd unit,
#                  its own system user and its data under /var/lib/varnok-server; the pictures,
#                  the client folder and (from the web build) the browser's page it serves under
#                  /usr/share/varnok-server.
#   bash scripts/configure-release.sh && bash scripts/make-packages.sh    (build/release)
include(GNUInstallDirs)
set(games_dir games) # /usr/games, where Debian puts games
set(doc_files ${PROJECT_SOURCE_DIR}/packaging/copyright)

# The client. It finds its resources next to itself: <prefix>/share/varnok.
install(TARGETS varnok varnok-web RUNTIME DESTINATION ${games_dir} COMPONENT client)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/assets/ DESTINATION ${CMAKE_INSTALL_DATADIR}/varnok
        COMPONENT client)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/varnok.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT client)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/varnok.lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME varnok COMPONENT client)

# Icons in the sizes menus and docks ask for, painted by the art tool.
set(icon_sizes 16 24 32 48 64 128 256 512)
set(icon_files)
foreach(size ${icon_sizes})
  set(png ${CMAKE_BINARY_DIR}/icons/${size}/varnok.png)
  add_custom_command(OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/icons/${size}
    COMMAND varnok-art-icon ${size} ${png}
    DEPENDS varnok-art-icon VERBATIM)
  list(APPEND icon_files ${png})
  install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          COMPONENT client)
endforeach()

# Manual pages from each program's --help, with its synopsis, files and related pages.
set(man_files)
function(varnok_man target section summary component synopsis files seealso)
  set(out ${CMAKE_BINARY_DIR}/man/${target}.${section}.gz)
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
    COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:${target}> -DNAME=${target}
            -DSECTION=${section} -DSUMMARY=${summary} -DSYNOPSIS=${synopsis} -DFILES=${files}
            -DSEEALSO=${seealso} -DOUT=${out} -P ${PROJECT_SOURCE_DIR}/cmake/HelpToMan.cmake
    DEPENDS ${target} ${PROJECT_SOURCE_DIR}/cmake/HelpToMan.cmake VERBATIM)
  set(man_files ${man_files} ${out} PARENT_SCOPE)
  install(FILES ${out} DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section} COMPONENT ${component})
endfunction()
set(client_files
  "/usr/share/varnok=the game's resources (config.xml, tables, skins, sounds)|~/.local/share/varnok=what the game keeps between runs: the last name, the sound settings ($XDG_DATA_HOME/varnok where set)|~/.cache/varnok=resources fetched from a remote base, kept until they change ($XDG_CACHE_HOME/varnok where set)")
varnok_man(varnok 6 "desktop client of the Varnok role-playing game" client
  "[--base DIR|URL] [--size WxH] [--mute] [--headless [--frames N] [--screenshot PATH]]"
  "${client_files}" "varnok-web(6), varnok-server(8)")
varnok_man(varnok-web 6 "web preloader of the Varnok role-playing game" client
  "[--base DIR|URL] [--mute] [--headless [--frames N] [--screenshot PATH]]"
  "${client_files}" "varnok(6), varnok-server(8)")
varnok_man(varnok-server 8 "Varnok game server, chat relay and image site" server
  "[--http HOST:PORT] [--chat HOST:PORT] [--db PATH|URL] [--pics DIR] [--client DIR] [--tables DIR] [option ...]"
  "/usr/share/varnok-server/pics=the pictures of the image site, served under /pics/|/usr/share/varnok-server/client=the client's resources, served under /client/, and the level and point tables|/usr/share/varnok-server/web=the browser's page, served under /play/ (where the package was built with the web build)|/var/lib/varnok-server/varnok.db=the world of the packaged service (SQLite)|/lib/systemd/system/varnok-server.service=the service's unit, with the command line it runs"
  "varnok(6), varnok-web(6), systemctl(1)")

# The changelog (of a native package), compressed as policy asks.
set(changelog ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
add_custom_command(OUTPUT ${changelog}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/packaging
  COMMAND sh -c "gzip -9n -c \"$0\" > \"$1\"" ${PROJECT_SOURCE_DIR}/packaging/changelog
          ${changelog}
  DEPENDS ${PROJECT_SOURCE_DIR}/packaging/changelog VERBATIM)
add_custom_target(varnok_install_files ALL DEPENDS ${icon_files} ${man_files} ${changelog})

foreach(component client server)
  if(component STREQUAL client)
    set(pkg varnok)
  else()
    set(pkg varnok-server)
  endif()
  install(FILES ${doc_files} ${changelog} DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${pkg}
          COMPONENT ${component})
endforeach()

# The server, the pictures of its image site and the client folder it serves.
install(TARGETS varnok-server RUNTIME DESTINATION ${CMAKE_INSTALL_SBINDIR} COMPONENT server)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/server/pics/
        DESTINATION ${CMAKE_INSTALL_DATADIR}/varnok-server/pics COMPONENT server)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/assets/
        DESTINATION ${CMAKE_INSTALL_DATADIR}/varnok-server/client COMPONENT server)
# The browser's page, when the web build is there at configure time (./test builds it first:
# scripts/web-build.sh): installed beside the client folder and served by the packaged service
# under /play/.
set(VARNOK_WEB_PAGE ${PROJECT_SOURCE_DIR}/build/web/web CACHE PATH
    "The web build's page folder that the server package installs and serves at /play/")
set(web_dir ${CMAKE_INSTALL_DATADIR}/varnok-server/web)
set(VARNOK_SERVICE_PAGE "")
if(EXISTS ${VARNOK_WEB_PAGE}/varnok.wasm AND EXISTS ${VARNOK_WEB_PAGE}/varnok.js)
  message(STATUS "The server package serves the browser's page from ${VARNOK_WEB_PAGE}")
  install(FILES ${VARNOK_WEB_PAGE}/index.html ${VARNOK_WEB_PAGE}/varnok.js
                ${VARNOK_WEB_PAGE}/varnok.wasm
          DESTINATION ${web_dir} COMPONENT server)
  install(DIRECTORY ${VARNOK_WEB_PAGE}/fonts DESTINATION ${web_dir} COMPONENT server)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/varnok-server.lintian-overrides
          DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME varnok-server
          COMPONENT server)
  # The unit names the package's places, under /usr as its other folders.
  set(VARNOK_SERVICE_PAGE " --page /usr/share/varnok-server/web")
else()
  message(STATUS "No web build in ${VARNOK_WEB_PAGE}: the server package serves no /play/")
endif()
configure_file(${PROJECT_SOURCE_DIR}/packaging/varnok-server.service.in
               ${CMAKE_BINARY_DIR}/packaging/varnok-server.service @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/packaging/varnok-server.service
        DESTINATION /lib/systemd/system COMPONENT server)

# Trees that build the project's libraries shared (./test's) install them beside the programs.
if(VARNOK_LIBRARY_KIND STREQUAL "SHARED")
  set(private_libs ${CMAKE_INSTALL_LIBDIR}/varnok)
  set(client_libs varnok_engine varnok_engine_sdl varnok_engine_headless varnok_mkit varnok_common
      varnok_mynet varnok_mygame varnok_myapp)
  install(TARGETS ${client_libs} LIBRARY DESTINATION ${private_libs} COMPONENT client)
  install(TARGETS varnok_server_lib LIBRARY DESTINATION ${private_libs} COMPONENT server)
  set_target_properties(varnok varnok-web varnok-server PROPERTIES
    INSTALL_RPATH "$ORIGIN/../${private_libs}")
  set_target_properties(${client_libs} varnok_server_lib PROPERTIES INSTALL_RPATH "$ORIGIN")
endif()

# The packages.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(VARNOK_PACKAGE_CONTACT "Varnok developers <varnok@example.org>" CACHE STRING
    "The Maintainer of the Debian packages")
set(CPACK_PACKAGE_CONTACT "${VARNOK_PACKAGE_CONTACT}")
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL client server)
set(CPACK_COMPONENTS_GROUPING IGNORE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_CLIENT_PACKAGE_NAME varnok)
set(CPACK_DEBIAN_CLIENT_PACKAGE_SECTION games)
# libcurl4 is opened with dlopen at the first HTTP request (engine/net/CurlLibrary), so
# shlibdeps does not see it: named here, at least the version the client was built against.
set(CPACK_DEBIAN_CLIENT_PACKAGE_DEPENDS "fonts-wqy-microhei, libcurl4 (>= ${CURL_VERSION})")
set(CPACK_COMPONENT_CLIENT_DESCRIPTION
  "online role-playing game: the desktop client\nA player registers a character with a portrait, logs in, walks the sites of a\nworld grid, builds maps, fights players and monsters, levels up and chats.\nThis package holds the desktop client and its web preloader.")
set(CPACK_DEBIAN_SERVER_PACKAGE_NAME varnok-server)
set(CPACK_DEBIAN_SERVER_PACKAGE_SECTION games)
set(CPACK_DEBIAN_SERVER_PACKAGE_DEPENDS "adduser")
set(CPACK_COMPONENT_SERVER_DESCRIPTION
  "online role-playing game: the game server\nOne service holds the game API, the chat relay and the image site that the\nVarnok client talks to, with its world in an SQLite database under\n/var/lib/varnok-server.")
set(CPACK_DEBIAN_SERVER_PACKAGE_CONTROL_EXTRA
  ${CMAKE_BINARY_DIR}/packaging/postinst ${CMAKE_BINARY_DIR}/packaging/prerm
  ${CMAKE_BINARY_DIR}/packaging/postrm)
set(CPACK_DEBIAN_SERVER_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Maintainer scripts are named as dpkg wants them.
foreach(script postinst prerm postrm)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/server-${script}
                 ${CMAKE_BINARY_DIR}/packaging/${script} COPYONLY)
endforeach()
include(CPack)
