if(WIN32)
  # `make package` on the Windows build: a zip of both programs, the README
  # and how to use them on Windows. The window comes from window_win32/
  # once that is built.
  if(TARGET quillet)
    install(TARGETS quillet RUNTIME DESTINATION .)
  endif()
  install(FILES README.md docs/windows/using-quillet-on-windows.txt DESTINATION .)
  install(FILES LICENSE DESTINATION . RENAME LICENSE.txt)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_NAME quillet)
  set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
  set(CPACK_PACKAGE_FILE_NAME quillet-${PROJECT_VERSION}-win64)
  set(CPACK_STRIP_FILES ON)
  include(CPack)
  return()
endif()

# `make package`: a Debian package of what `make install` installs, both
# programs, the desktop entry, the icons and the manual page, under /usr.

# Its documentation folder: the licence as the copyright file, and the
# changelog compressed as Debian keeps it, made like the manual page.
include(GNUInstallDirs)
find_program(GZIP gzip REQUIRED)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/changelog.gz
                   COMMAND ${GZIP} -9nc ${PROJECT_SOURCE_DIR}/resources/debian/changelog > ${CMAKE_BINARY_DIR}/changelog.gz
                   DEPENDS ${PROJECT_SOURCE_DIR}/resources/debian/changelog)
add_custom_target(quillet-changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/changelog.gz)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME copyright)
install(FILES ${CMAKE_BINARY_DIR}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quillet)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Quillet developers")
set(CPACK_PACKAGE_CONTACT "The Quillet developers <developers@quillet.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "converts capture pages of a screen-capture add-on into pictures")
# CPack indents each line of this for the control file.
set(CPACK_PACKAGE_DESCRIPTION
    "A capture page is the text file that a game server's screen-capture
add-on writes when it grabs a player's screen. Quillet turns such pages
into 24-bit bitmaps or PNGs beside them: drop them on the small Quillet
window, or give them to quillet-convert on a server.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
# The libraries the programs link come from dpkg-shlibdeps. Qt's own
# packages only recommend the platform plugins, without which the window
# cannot open, so the package asks for them itself.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
include(CPack)
