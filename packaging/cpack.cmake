# Two Debian packages from the install components: korvalux (the game) and korvalux-server.
#   cmake --build BUILD --target package     (or: cd BUILD && cpack -G DEB)
# Their library dependencies come from dpkg-shlibdeps; the game adds the font packages whose files
# its fonts/ links point to, and the libraries it loads at run time rather than links, which
# dpkg-shlibdeps cannot see (at the versions that have every function it takes from them).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME korvalux)
set(CPACK_PACKAGE_VENDOR Korvalux)
set(CPACK_PACKAGE_CONTACT "Korvalux developers <dev@korvalux.net>")
set(CPACK_PACKAGE_HOMEPAGE_URL https://www.korvalux.net/)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_PREFIX /usr)
# Installs with the real prefix under a staging DESTDIR, so what the install code writes (the unit's
# ExecStart, the /etc files) holds the paths of the installed system.
set(CPACK_SET_DESTDIR ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/packages)

set(CPACK_COMPONENTS_ALL game server)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)

set(CPACK_COMPONENT_GAME_DISPLAY_NAME "Korvalux")
set(CPACK_DEBIAN_GAME_PACKAGE_NAME korvalux)
set(CPACK_DEBIAN_GAME_PACKAGE_SECTION games)
set(KX_LOADED_LIBRARY_PACKAGES "libsdl2-mixer-2.0-0 (>= 2.6.0)" "libcurl4 (>= 7.87.0)")
string(REPLACE ";" ", " CPACK_DEBIAN_GAME_PACKAGE_DEPENDS "${KX_FONT_PACKAGES};${KX_LOADED_LIBRARY_PACKAGES}")
# Opens the makers' web site and the news links in the browser.
set(CPACK_DEBIAN_GAME_PACKAGE_RECOMMENDS xdg-utils)
set(CPACK_DEBIAN_GAME_DESCRIPTION "falling-blocks puzzle game with an online leaderboard
Bricks of one to five cells fall into a well ten cells wide and twenty high; shift, rotate and drop
them to complete rows. Each stage asks for a number of lines, then the fall gets faster and the
scene and music change. Four difficulty levels and a leaderboard of the top players; played with
the mouse, the keyboard or a gamepad.")

set(CPACK_COMPONENT_SERVER_DISPLAY_NAME "Korvalux leaderboard server")
set(CPACK_DEBIAN_SERVER_PACKAGE_NAME korvalux-server)
set(CPACK_DEBIAN_SERVER_PACKAGE_SECTION net)
set(CPACK_DEBIAN_SERVER_DESCRIPTION "leaderboard server of the Korvalux game
Answers the game's score, rank, leaderboard and news requests over HTTP and keeps the scores in an
SQLite database. Runs as a systemd service under a user of its own, with its database in
/var/lib/korvalux-server and its news configuration in /etc/korvalux-server/news.json.")
set(CPACK_DEBIAN_SERVER_PACKAGE_CONTROL_EXTRA
    ${KX_PACKAGING_DIR}/server/conffiles ${KX_PACKAGING_DIR}/server/postinst
    ${KX_PACKAGING_DIR}/server/prerm ${KX_PACKAGING_DIR}/server/postrm)
set(CPACK_DEBIAN_SERVER_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
