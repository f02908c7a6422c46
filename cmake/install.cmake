# Where `cmake --install` puts things, and the two packages CPack makes of them:
#   game    bin/korvalux, the resource folder share/korvalux/ (gfx/, snd/, themes/, fonts/ as links to
#           the font packages' files), the desktop entry, the AppStream metainfo and the icons;
#   server  bin/korvalux-server, its systemd unit and its default news configuration in etc/.
# The game finds share/korvalux from its own executable (../share/korvalux), as it finds the
# resource folder next to itself in the build tree.
include(GNUInstallDirs)

set(KX_INSTALL_RESOURCEDIR ${CMAKE_INSTALL_DATADIR}/korvalux)
set(KX_APP_ID net.korvalux.Korvalux)
set(KX_PACKAGING_DIR ${CMAKE_SOURCE_DIR}/packaging)

# [SECTION] The game's desktop integration

install(FILES ${KX_PACKAGING_DIR}/${KX_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications
        COMPONENT game)
configure_file(${KX_PACKAGING_DIR}/${KX_APP_ID}.metainfo.xml ${CMAKE_BINARY_DIR}/packaging/${KX_APP_ID}.metainfo.xml
               @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/packaging/${KX_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo
        COMPONENT game)

# The resource folder's icons/ is the system's icon folder, so the game reaches its icon as
# icons/hicolor/... in the build tree and installed alike.
install(CODE "set(kx_resources \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${KX_INSTALL_RESOURCEDIR}\")
file(MAKE_DIRECTORY \"\${kx_resources}\")
file(CREATE_LINK ../icons \"\${kx_resources}/icons\" SYMBOLIC)" COMPONENT game)

# Each package carries the copyright file Debian's policy asks for.
install(FILES ${KX_PACKAGING_DIR}/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/korvalux COMPONENT game)
install(FILES ${KX_PACKAGING_DIR}/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/korvalux-server
        COMPONENT server)

# [SECTION] The server's unit and configuration
#
# A system service: with the prefix /usr the configuration goes to /etc, otherwise below the prefix.
# The unit names the installed executable, so it is written when installing, once the prefix is
# known (CPack installs with its own prefix).

install(CODE "set(KX_PACKAGING_DIR \"${KX_PACKAGING_DIR}\")
set(KX_STAGING_DIR \"${CMAKE_BINARY_DIR}/packaging\")
set(KX_BINDIR \"${CMAKE_INSTALL_BINDIR}\")"
        COMPONENT server)
install(CODE [[
  if(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
    set(kx_etc /etc)
  else()
    set(kx_etc "${CMAKE_INSTALL_PREFIX}/etc")
  endif()
  set(KX_SERVER_BIN "${CMAKE_INSTALL_PREFIX}/${KX_BINDIR}/korvalux-server")
  set(KX_SERVER_CONFIG "${kx_etc}/korvalux-server/news.json")
  configure_file("${KX_PACKAGING_DIR}/korvalux-server.service.in" "${KX_STAGING_DIR}/korvalux-server.service" @ONLY)
  file(INSTALL "${KX_STAGING_DIR}/korvalux-server.service" DESTINATION "${CMAKE_INSTALL_PREFIX}/lib/systemd/system"
       FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  file(INSTALL "${KX_PACKAGING_DIR}/news.json" DESTINATION "${kx_etc}/korvalux-server"
       FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ
       DIR_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
]] COMPONENT server)

# CPack's settings once the whole tree is read (they use the font packages of cmake/fonts.cmake).
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL include ${KX_PACKAGING_DIR}/cpack.cmake)
