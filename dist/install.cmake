# Installing the program as a desktop application, and the Debian package
# made from that install by `make package` (CPack):
#   bin/velumo, the menu entry, the AppStream metadata, the application icon
#   in the hicolor theme (SVG and PNGs, drawn at build time from the same
#   shapes as the in-app icons), the manual page and the copyright file.

include(GNUInstallDirs)

set(VELUMO_APP_ID "org.velumo.velumo" CACHE STRING "AppStream component id")
# The running program owns a session-bus name made from it (one window).
target_compile_definitions(velumo_objs PUBLIC VELUMO_APP_ID="${VELUMO_APP_ID}")
set(VELUMO_HOMEPAGE "https://velumo.org" CACHE STRING "the project's home page")
set(VELUMO_SOURCE_URL "https://velumo.org/source" CACHE STRING
  "where the source tree is published; the metadata names its screenshots by their path under it")
set(VELUMO_MAINTAINER "The Velumo developers <velumo@velumo.org>" CACHE STRING "package maintainer")

set(VELUMO_DIST_DIR ${CMAKE_BINARY_DIR}/dist)
configure_file(${CMAKE_SOURCE_DIR}/dist/velumo.metainfo.xml.in
               ${VELUMO_DIST_DIR}/velumo.metainfo.xml.untranslated @ONLY)

# The menu entry's and the metadata's texts in every language, taken from the
# program's catalogue (locales/*.txt) at build time: the files installed are
# these generated ones, so a translation changed there reaches the desktop too.
add_executable(gen_desktop_l10n ${CMAKE_SOURCE_DIR}/tools/gen_desktop_l10n.cpp)
target_compile_options(gen_desktop_l10n PRIVATE -fno-sanitize=all)
target_link_options(gen_desktop_l10n PRIVATE -fno-sanitize=all)
file(GLOB VELUMO_DIST_LOCALES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/locales/*.txt)
add_custom_command(
  OUTPUT ${VELUMO_DIST_DIR}/velumo.desktop ${VELUMO_DIST_DIR}/${VELUMO_APP_ID}.metainfo.xml
  COMMAND gen_desktop_l10n desktop ${CMAKE_SOURCE_DIR}/locales ${CMAKE_SOURCE_DIR}/dist/velumo.desktop
          ${VELUMO_DIST_DIR}/velumo.desktop GenericName=desktop_generic_name Keywords=desktop_keywords
  COMMAND gen_desktop_l10n metainfo ${CMAKE_SOURCE_DIR}/locales ${VELUMO_DIST_DIR}/velumo.metainfo.xml.untranslated
          ${VELUMO_DIST_DIR}/${VELUMO_APP_ID}.metainfo.xml
  DEPENDS gen_desktop_l10n ${CMAKE_SOURCE_DIR}/dist/velumo.desktop
          ${VELUMO_DIST_DIR}/velumo.metainfo.xml.untranslated ${VELUMO_DIST_LOCALES}
  COMMENT "Translating the menu entry and the metadata from the catalogue"
  VERBATIM)
configure_file(${CMAKE_SOURCE_DIR}/dist/changelog.in ${VELUMO_DIST_DIR}/changelog @ONLY)

# Debian wants the manual page and the changelog compressed, reproducibly.
find_program(GZIP_PROGRAM gzip REQUIRED)
add_custom_command(
  OUTPUT ${VELUMO_DIST_DIR}/velumo.1.gz ${VELUMO_DIST_DIR}/changelog.gz
  COMMAND ${GZIP_PROGRAM} -9nc ${CMAKE_SOURCE_DIR}/dist/velumo.1 > ${VELUMO_DIST_DIR}/velumo.1.gz
  COMMAND ${GZIP_PROGRAM} -9nc ${VELUMO_DIST_DIR}/changelog > ${VELUMO_DIST_DIR}/changelog.gz
  DEPENDS ${CMAKE_SOURCE_DIR}/dist/velumo.1 ${VELUMO_DIST_DIR}/changelog
  COMMENT "Compressing the manual page and changelog"
  VERBATIM)
add_custom_target(velumo_dist ALL DEPENDS ${VELUMO_DIST_DIR}/velumo.1.gz ${VELUMO_DIST_DIR}/changelog.gz
                                          ${VELUMO_GEN_DIR}/icons.stamp ${VELUMO_DIST_DIR}/velumo.desktop
                                          ${VELUMO_DIST_DIR}/${VELUMO_APP_ID}.metainfo.xml)

install(TARGETS velumo RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The compiler's version strings in .comment serve nobody who runs the
# installed program; Debian's tools flag a binary that carries them.
if(CMAKE_OBJCOPY)
  install(CODE "
    set(program \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/velumo\")
    execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment \"\${program}\" RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR \"objcopy could not remove .comment from \${program}\")
    endif()")
endif()
install(FILES ${VELUMO_DIST_DIR}/velumo.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${VELUMO_DIST_DIR}/${VELUMO_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${VELUMO_APP_ICON_DIR}/velumo.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size 16 22 24 32 48 64 128 256 512)
  install(FILES ${VELUMO_APP_ICON_DIR}/velumo-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME velumo.png)
endforeach()
install(FILES ${VELUMO_DIST_DIR}/velumo.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_SOURCE_DIR}/dist/copyright ${VELUMO_DIST_DIR}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

# ---- the Debian package ----
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME velumo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${VELUMO_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "guided breathing exercise with timed breath holds")
set(CPACK_PACKAGE_DESCRIPTION
  "Velumo guides its user through rounds of paced breaths, each followed by a
breath hold that the user ends and a fifteen-second recovery breath. A
breathing circle and short sounds pace every breath; the hold times of every
session can be saved and are kept in a history by year, month and day.
Ten interface languages and six colour themes, light and dark.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION education)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${VELUMO_HOMEPAGE}")
# Dependencies come from the shared libraries the program links (dpkg-shlibdeps)
# and, named here, those it loads when first needed.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS 
    "libsdl2-image-2.0-0 (>= 2.6.0), libsdl2-mixer-2.0-0 (>= 2.6.0), libzip4 (>= 1.7.0)")
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
# Folders and links open through the desktop portal, and through xdg-open
# where there is none.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils")
# Packaging the same build twice gives the same bytes: cpack dates every file
# SOURCE_DATE_EPOCH, which this fills in when the caller has not.
configure_file(${CMAKE_SOURCE_DIR}/dist/cpack_project.cmake.in ${VELUMO_DIST_DIR}/cpack_project.cmake @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${VELUMO_DIST_DIR}/cpack_project.cmake)
# The desktop's icon and menu caches are refreshed by the triggers of the
# packages that own them; no maintainer scripts are needed.
include(CPack)
