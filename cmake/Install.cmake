# Installation as a desktop program and the Debian package: the executables, the desktop entry
# (with the MIME types a file manager offers "Open with" for), the icon at the hicolor sizes and
# a man page for each executable. `cpack -G DEB` in the build folder makes the package.
include(GNUInstallDirs)

foreach(program vorlek vorlek-cli)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/packaging/${program}.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endif()
endforeach()

if(TARGET vorlek)
  install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/packaging/vorlek.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  foreach(size 16 22 24 32 48 64 128 256)
    install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/resources/icons/vorlek-${size}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME vorlek.png)
  endforeach()
endif()

set(CPACK_PACKAGE_NAME vorlek)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "viewer that turns compiled Java class files back into source")
set(CPACK_PACKAGE_DESCRIPTION
    "Vorlek opens .class files, .jar archives and stack-trace logs and shows each class as
syntax-coloured Java source whose type names link to other classes. vorlek-cli prints a
class or exports an archive's sources without a window.")
set(CPACK_PACKAGE_CONTACT "Vorlek maintainers <maintainers@vorlek.invalid>")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
# The shared libraries the executables link (wxWidgets, GTK, the C++ runtime) as dpkg-shlibdeps
# finds them, plus the icon theme the icons go into.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "hicolor-icon-theme")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://vorlek.invalid/")
include(CPack)
