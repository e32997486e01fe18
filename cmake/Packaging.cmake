# Installing on a kiosk: the programs and fonts in one folder, launchers that
# give them a writable application folder, a systemd user unit, and a Debian
# package of it all (scripts/package.sh builds it).
include(GNUInstallDirs)

if(UNIX)
  file(RELATIVE_PATH _program_from_bin "/${CMAKE_INSTALL_BINDIR}" "/${TAVELUNE_INSTALL_DIR}")
  foreach(program IN ITEMS tavelune-kiosk tavelune-tool)
    set(TAVELUNE_PROGRAM ${program})
    set(TAVELUNE_PROGRAM_FROM_BIN ${_program_from_bin})
    configure_file(${PROJECT_SOURCE_DIR}/packaging/launcher.sh.in ${CMAKE_BINARY_DIR}/launchers/${program} @ONLY)
    install(PROGRAMS ${CMAKE_BINARY_DIR}/launchers/${program} DESTINATION ${CMAKE_INSTALL_BINDIR})
  endforeach()
  # systemd needs the absolute path; the package is configured with its final prefix.
  set(TAVELUNE_LAUNCHER_PATH ${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/tavelune-kiosk)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/tavelune-kiosk.service.in
    ${CMAKE_BINARY_DIR}/launchers/tavelune-kiosk.service @ONLY)
  install(FILES ${CMAKE_BINARY_DIR}/launchers/tavelune-kiosk.service DESTINATION lib/systemd/user)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tavelune-kiosk)
set(CPACK_PACKAGE_VENDOR Tavelune)
set(CPACK_PACKAGE_CONTACT "Tavelune <kiosk@tavelune.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Self-service photo booth kiosk, its operator tool and server simulator")
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
find_program(TAVELUNE_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(TAVELUNE_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  # The emoji of the screens' icons, and the fonts the screens fall back to.
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "fontconfig, fonts-noto-color-emoji, fonts-dejavu-core")
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6widgets6, libqt6gui6, libqt6core6, libqt6multimedia6, libqt6printsupport6, \
libopencv-core406, libopencv-imgproc406, libopencv-imgcodecs406, libopencv-videoio406, libcurl4, libcups2, \
libqrencode4, libdeflate0, libpng16-16, libfreetype6, libfontconfig1, fontconfig, fonts-noto-color-emoji, fonts-dejavu-core")
endif()
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS cups)
include(CPack)
