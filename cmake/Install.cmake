# What `cmake --install` puts where, and the Debian package CPack makes of it
# (scripts/package). Below any installation prefix:
#
#   bin/qdq7-update, bin/qdq7-updater           the two programs
#   share/qdq7-updater/                         their resource folder (catalogs
#                                               <CODE>.lproj, the skin), which
#                                               they find as ../share/qdq7-updater
#                                               from their own directory, so an
#                                               installed tree can be moved; the
#                                               system's own files in it (fonts)
#                                               are links, and the package
#                                               depends on their packages
#   share/man/man1/qdq7-update.1.gz, qdq7-updater.1.gz
#   share/applications/<app id>.desktop         desktop entry      } with the
#   share/icons/hicolor/<N>x<N>/apps/<app id>.png, scalable/...    } desktop
#                                                                  } program
#   share/metainfo/<app id>.metainfo.xml        AppStream metadata (a console
#                                               application until the desktop
#                                               program is built)
#   share/doc/qdq7-updater/copyright, changelog.gz
#   lib/udev/rules.d/70-quillon-deckmate.rules  for the prefix /usr: the
#                                               system's own udev folder
#
# Included before the programs' folders (their CMake files may use the names
# below); the rules that need the programs' targets run once the whole tree
# has been read, so the desktop program's files are installed exactly when its
# target qdq7-updater exists.
include_guard(GLOBAL)
include(GNUInstallDirs)

# The application id: reverse DNS under the maker's name. It names the desktop
# entry, the AppStream component and the icon.
set(QDQ7_APP_ID "com.brevadyne.qdq7updater")
set(QDQ7_APP_NAME "QDQ7 Updater")
set(QDQ7_PACKAGE_NAME "qdq7-updater")
# The day this version was released (AppStream release, package changelog).
set(QDQ7_RELEASE_DATE "2026-12-13")
# The controller's USB ids in its normal and its firmware update (DFU) mode
# (hexadecimal, lower case, as udev writes them).
set(QDQ7_USB_VENDOR_ID "2c7e")
set(QDQ7_USB_PRODUCT_ID "1a70")
set(QDQ7_USB_DFU_PRODUCT_ID "1a72")

set(QDQ7_PACKAGE_MAINTAINER "QDQ7 Updater maintainers <qdq7-updater@example.com>" CACHE STRING
    "Maintainer field of the Debian package and its changelog: name <address>")
set(QDQ7_HOMEPAGE_URL "https://www.example.com/" CACHE STRING
    "The maker's home page (Help menu, package Homepage, AppStream)")
set(QDQ7_KNOWLEDGE_BASE_URL "https://www.example.com/knowledge-base/" CACHE STRING
    "The maker's knowledge-base page (Help menu, AppStream help link)")

set(QDQ7_PACKAGING_SOURCE_DIR "${PROJECT_SOURCE_DIR}/packaging")
set(QDQ7_PACKAGING_BUILD_DIR "${PROJECT_BINARY_DIR}/packaging")
set(QDQ7_UDEV_RULE "${QDQ7_PACKAGING_SOURCE_DIR}/udev/70-quillon-deckmate.rules")
set(QDQ7_MANUAL_PAGES
    "${PROJECT_SOURCE_DIR}/updater/cli/qdq7-update.1"
    "${QDQ7_PACKAGING_SOURCE_DIR}/man/qdq7-updater.1")
# The application icon drawn by the skin; rendered for the icon theme.
set(QDQ7_APP_ICON_SOURCE "${PROJECT_SOURCE_DIR}/resources/skin/pictures/app-icon.svg")
set(QDQ7_ICON_SIZES 16 32 48 64 128 256 512)

# Manual pages, compressed as Debian installs them (no name or time stamp in
# the gzip header, so the package is reproducible).
find_program(QDQ7_GZIP gzip REQUIRED)
set(qdq7_manual_outputs)
foreach(page ${QDQ7_MANUAL_PAGES})
  cmake_path(GET page FILENAME name)
  set(out "${QDQ7_PACKAGING_BUILD_DIR}/man/${name}.gz")
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${QDQ7_PACKAGING_BUILD_DIR}/man
    COMMAND ${QDQ7_GZIP} -9n -c ${page} > ${out}
    DEPENDS ${page} VERBATIM)
  list(APPEND qdq7_manual_outputs ${out})
endforeach()
add_custom_target(qdq7_manual_pages ALL DEPENDS ${qdq7_manual_outputs})

# Icons for the hicolor theme, rendered from the skin's drawing at build time.
set(qdq7_icon_outputs)
if(EXISTS "${QDQ7_APP_ICON_SOURCE}")
  find_program(QDQ7_RSVG_CONVERT rsvg-convert REQUIRED)
  foreach(size ${QDQ7_ICON_SIZES})
    set(out "${QDQ7_PACKAGING_BUILD_DIR}/icons/hicolor/${size}x${size}/apps/${QDQ7_APP_ID}.png")
    add_custom_command(OUTPUT ${out}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${QDQ7_PACKAGING_BUILD_DIR}/icons/hicolor/${size}x${size}/apps
      COMMAND ${QDQ7_RSVG_CONVERT} --width=${size} --height=${size} --keep-aspect-ratio
              --output=${out} ${QDQ7_APP_ICON_SOURCE}
      DEPENDS ${QDQ7_APP_ICON_SOURCE}
      COMMENT "Rendering the ${size} px application icon" VERBATIM)
    list(APPEND qdq7_icon_outputs ${out})
  endforeach()
  set(out "${QDQ7_PACKAGING_BUILD_DIR}/icons/hicolor/scalable/apps/${QDQ7_APP_ID}.svg")
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E copy ${QDQ7_APP_ICON_SOURCE} ${out}
    DEPENDS ${QDQ7_APP_ICON_SOURCE} VERBATIM)
  list(APPEND qdq7_icon_outputs ${out})
  add_custom_target(qdq7_icons ALL DEPENDS ${qdq7_icon_outputs})
endif()

# The desktop entry, and the AppStream metadata in both forms: desktop/ for
# the package with the desktop program, console/ for the one without.
string(TOUPPER "${QDQ7_USB_VENDOR_ID}" QDQ7_USB_VENDOR_ID_UPPER)
string(TOUPPER "${QDQ7_USB_PRODUCT_ID}" QDQ7_USB_PRODUCT_ID_UPPER)
string(TOUPPER "${QDQ7_USB_DFU_PRODUCT_ID}" QDQ7_USB_DFU_PRODUCT_ID_UPPER)
configure_file(${QDQ7_PACKAGING_SOURCE_DIR}/desktop/qdq7-updater.desktop.in
               ${QDQ7_PACKAGING_BUILD_DIR}/${QDQ7_APP_ID}.desktop @ONLY)
function(qdq7_configure_metainfo form)
  if(form STREQUAL "desktop")
    set(QDQ7_METAINFO_TYPE "desktop-application")
    set(QDQ7_METAINFO_LAUNCHABLE
        "\n  <launchable type=\"desktop-id\">${QDQ7_APP_ID}.desktop</launchable>")
    set(QDQ7_METAINFO_BINARIES "<binary>qdq7-updater</binary>\n    <binary>qdq7-update</binary>")
  else()
    set(QDQ7_METAINFO_TYPE "console-application")
    set(QDQ7_METAINFO_LAUNCHABLE "")
    set(QDQ7_METAINFO_BINARIES "<binary>qdq7-update</binary>")
  endif()
  configure_file(${QDQ7_PACKAGING_SOURCE_DIR}/desktop/qdq7-updater.metainfo.xml.in
                 ${QDQ7_PACKAGING_BUILD_DIR}/${form}/${QDQ7_APP_ID}.metainfo.xml @ONLY)
endfunction()
qdq7_configure_metainfo(desktop)
qdq7_configure_metainfo(console)

# Whether <target> links, itself or through the targets it links, a library
# one of whose names (lower case) matches <regex>.
function(qdq7_links_library target regex out)
  set(seen)
  set(queue ${target})
  set(found FALSE)
  while(queue)
    list(POP_FRONT queue item)
    # Names inside generator expressions ($<LINK_ONLY:x>, $<LINK_LIBRARY:F,x>)
    # count as well.
    string(REGEX MATCHALL "[A-Za-z0-9_.:/+-]+" names "${item}")
    foreach(name ${names})
      if(name IN_LIST seen)
        continue()
      endif()
      list(APPEND seen ${name})
      string(TOLOWER "${name}" lower)
      if(lower MATCHES "${regex}")
        set(found TRUE)
        break()
      endif()
      if(TARGET ${name})
        foreach(property LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
          get_target_property(libraries ${name} ${property})
          if(libraries)
            list(APPEND queue ${libraries})
          endif()
        endforeach()
      endif()
    endforeach()
    if(found)
      break()
    endif()
  endwhile()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# The package's copyright file: this program's terms, then those of every
# third-party work linked into the programs (rather than used as a shared
# library): the default font, the line rasteriser.
string(SUBSTRING "${QDQ7_RELEASE_DATE}" 0 4 QDQ7_COPYRIGHT_YEAR)
function(qdq7_configure_copyright programs)
  set(QDQ7_COPYRIGHT_THIRD_PARTY "")
  # <name of the stanza file>=<regex of the linked library>
  foreach(work "dejavu=^uia_graphics$" "agg=(^|[:/])(lib)?agg($|[._])")
    string(FIND "${work}" "=" equals)
    string(SUBSTRING "${work}" 0 ${equals} name)
    math(EXPR equals "${equals} + 1")
    string(SUBSTRING "${work}" ${equals} -1 regex)
    set(linked FALSE)
    foreach(program ${programs})
      qdq7_links_library(${program} "${regex}" found)
      if(found)
        set(linked TRUE)
      endif()
    endforeach()
    if(linked)
      file(READ ${QDQ7_PACKAGING_SOURCE_DIR}/debian/copyright-${name} stanza)
      string(APPEND QDQ7_COPYRIGHT_THIRD_PARTY "\n${stanza}")
    endif()
  endforeach()
  configure_file(${QDQ7_PACKAGING_SOURCE_DIR}/debian/copyright.in
                 ${QDQ7_PACKAGING_BUILD_DIR}/debian/copyright @ONLY)
endfunction()
# RFC 5322 date of the release for the changelog's trailer.
execute_process(COMMAND date -u -R -d "${QDQ7_RELEASE_DATE} 12:00:00"
                OUTPUT_VARIABLE QDQ7_RELEASE_DATE_RFC5322 OUTPUT_STRIP_TRAILING_WHITESPACE
                COMMAND_ERROR_IS_FATAL ANY)
configure_file(${QDQ7_PACKAGING_SOURCE_DIR}/debian/changelog.in
               ${QDQ7_PACKAGING_BUILD_DIR}/debian/changelog @ONLY)
add_custom_command(OUTPUT ${QDQ7_PACKAGING_BUILD_DIR}/debian/changelog.gz
  COMMAND ${QDQ7_GZIP} -9n -c ${QDQ7_PACKAGING_BUILD_DIR}/debian/changelog
          > ${QDQ7_PACKAGING_BUILD_DIR}/debian/changelog.gz
  DEPENDS ${QDQ7_PACKAGING_BUILD_DIR}/debian/changelog VERBATIM)
add_custom_target(qdq7_package_documents ALL DEPENDS ${QDQ7_PACKAGING_BUILD_DIR}/debian/changelog.gz)
configure_file(${QDQ7_PACKAGING_SOURCE_DIR}/debian/postinst.in
               ${QDQ7_PACKAGING_BUILD_DIR}/debian/postinst @ONLY
               FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                WORLD_READ WORLD_EXECUTE)

# The udev folder: below /usr the distribution's own (Debian 12 reads packaged
# rules from /lib/udev/rules.d), below any other prefix <prefix>/lib/udev.
# Decided when installing, since CPack installs with its own prefix.
find_package(PkgConfig REQUIRED)
pkg_get_variable(QDQ7_SYSTEM_UDEV_DIR udev udevdir)
if(NOT QDQ7_SYSTEM_UDEV_DIR)
  set(QDQ7_SYSTEM_UDEV_DIR "/lib/udev")
endif()

# The install rules of the programs and of everything that depends on which
# of them are built.
function(qdq7_install_programs)
  set(manuals ${QDQ7_PACKAGING_BUILD_DIR}/man)
  # The programs find their resources as ../share/qdq7-updater: bin and share
  # are fixed here, whatever the GNU directory settings say.
  install(TARGETS qdq7-update RUNTIME DESTINATION bin)
  install(FILES ${manuals}/qdq7-update.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  set(programs qdq7-update)
  set(form console)
  if(TARGET qdq7-updater)
    list(APPEND programs qdq7-updater)
    set(form desktop)
    install(TARGETS qdq7-updater RUNTIME DESTINATION bin)
    install(FILES ${manuals}/qdq7-updater.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    install(FILES ${QDQ7_PACKAGING_BUILD_DIR}/${QDQ7_APP_ID}.desktop
            DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/applications)
    if(TARGET qdq7_icons)
      install(DIRECTORY ${QDQ7_PACKAGING_BUILD_DIR}/icons/hicolor
              DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/icons)
    endif()
  endif()
  install(FILES ${QDQ7_PACKAGING_BUILD_DIR}/${form}/${QDQ7_APP_ID}.metainfo.xml
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/metainfo)

  foreach(program ${programs})
    # Full RELRO: the global offset table becomes read-only once the program
    # has started.
    target_link_options(${program} PRIVATE LINKER:-z,relro,-z,now)
  endforeach()
  qdq7_configure_copyright("${programs}")
  install(FILES ${QDQ7_PACKAGING_BUILD_DIR}/debian/copyright
                ${QDQ7_PACKAGING_BUILD_DIR}/debian/changelog.gz
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${QDQ7_PACKAGE_NAME})

  install(CODE "
    if(CMAKE_INSTALL_PREFIX STREQUAL \"/usr\")
      set(qdq7_udev_dir \"${QDQ7_SYSTEM_UDEV_DIR}\")
    else()
      set(qdq7_udev_dir \"\${CMAKE_INSTALL_PREFIX}/lib/udev\")
    endif()
    file(INSTALL DESTINATION \"\${qdq7_udev_dir}/rules.d\" TYPE FILE FILES \"${QDQ7_UDEV_RULE}\")")

  # The Debian package (scripts/package): the tree above with the prefix /usr.
  set(CPACK_GENERATOR DEB)
  set(CPACK_SOURCE_GENERATOR "")
  set(CPACK_PACKAGE_NAME ${QDQ7_PACKAGE_NAME})
  set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
  set(CPACK_PACKAGE_VENDOR "Brevadyne")
  set(CPACK_PACKAGE_CONTACT "${QDQ7_PACKAGE_MAINTAINER}")
  set(CPACK_PACKAGE_HOMEPAGE_URL "${QDQ7_HOMEPAGE_URL}")
  set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "firmware updater for the Quillon Deckmate Q7 DJ controller")
  file(READ ${QDQ7_PACKAGING_SOURCE_DIR}/debian/description-${form} CPACK_PACKAGE_DESCRIPTION)
  # Installed with the prefix /usr into a staging folder (DESTDIR), so that
  # the udev rule's folder is chosen as for a system installation.
  set(CPACK_SET_DESTDIR ON)
  set(CPACK_INSTALL_PREFIX "/usr")
  set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
  set(CPACK_STRIP_FILES ON)
  set(CPACK_PACKAGE_DIRECTORY "${PROJECT_BINARY_DIR}/package")
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${QDQ7_PACKAGE_MAINTAINER}")
  set(CPACK_DEBIAN_PACKAGE_SECTION "utils")
  set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  # Besides the shared libraries: the packages holding the system files the
  # resource folder links to (the skin's fonts).
  get_property(system_files GLOBAL PROPERTY QDQ7_SYSTEM_FILES)
  set(system_packages)
  foreach(file ${system_files})
    execute_process(COMMAND dpkg-query --search ${file}
                    OUTPUT_VARIABLE owner RESULT_VARIABLE failed ERROR_QUIET)
    if(failed)
      message(WARNING "No Debian package holds ${file}; the package does not depend on it")
    else()
      string(REGEX REPLACE ":.*" "" owner "${owner}")
      list(APPEND system_packages ${owner})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES system_packages)
  list(JOIN system_packages ", " CPACK_DEBIAN_PACKAGE_DEPENDS)
  set(CPACK_DEBIAN_COMPRESSION_TYPE "xz")
  set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${QDQ7_PACKAGING_BUILD_DIR}/debian/postinst)
  set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
  include(CPack)
endfunction()
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL qdq7_install_programs)
