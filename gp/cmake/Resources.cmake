# The program's resource folder (its "application bundle", see GP/Bundle.h).
#
# Executables are built into ${CMAKE_BINARY_DIR}/bin and installed into
# <prefix>/bin; the resource folder is the sibling share/qdq7-updater of
# that directory in both trees, which is where GP::Bundle::main() looks.
#
#   QDQ7_RESOURCE_SUBDIR      share/qdq7-updater (relative install destination)
#   QDQ7_RESOURCE_BUILD_DIR   ${CMAKE_BINARY_DIR}/share/qdq7-updater
#
#   qdq7_bundle_files(<target> [SUBFOLDER <dir>] FILES <file>...)
# copies the files (relative to the calling source folder, or absolute) into
# <build resource folder>/<dir> as part of the custom target <target> (built
# with ALL) and installs them into <prefix>/share/qdq7-updater/<dir>. A file
# the system provides (outside the source and build trees, such as a font of
# a distribution package) is installed as a symbolic link to it rather than
# as a second copy; such files are listed in the global property
# QDQ7_SYSTEM_FILES (the Debian package depends on their packages).
include_guard(GLOBAL)

set(QDQ7_RESOURCE_SUBDIR "share/qdq7-updater" CACHE INTERNAL "resource folder below the prefix")
set(QDQ7_RESOURCE_BUILD_DIR "${CMAKE_BINARY_DIR}/${QDQ7_RESOURCE_SUBDIR}" CACHE INTERNAL "resource folder in the build tree")

function(qdq7_bundle_files target)
  cmake_parse_arguments(B "" "SUBFOLDER" "FILES" ${ARGN})
  set(outputs)
  foreach(f ${B_FILES})
    cmake_path(ABSOLUTE_PATH f BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} NORMALIZE OUTPUT_VARIABLE src)
    cmake_path(GET src FILENAME name)
    set(dst "${QDQ7_RESOURCE_BUILD_DIR}/${B_SUBFOLDER}/${name}")
    add_custom_command(OUTPUT ${dst}
      COMMAND ${CMAKE_COMMAND} -E copy_if_different ${src} ${dst}
      DEPENDS ${src} VERBATIM)
    list(APPEND outputs ${dst})
    cmake_path(IS_PREFIX PROJECT_SOURCE_DIR "${src}" NORMALIZE in_source)
    cmake_path(IS_PREFIX PROJECT_BINARY_DIR "${src}" NORMALIZE in_build)
    if(in_source OR in_build)
      install(FILES ${src} DESTINATION "${QDQ7_RESOURCE_SUBDIR}/${B_SUBFOLDER}")
    else()
      # The link is relative when the prefix holds the file too (a link from
      # /usr to /usr, as Debian wants it), absolute otherwise.
      install(CODE "
        set(qdq7_link_dir \"\${CMAKE_INSTALL_PREFIX}/${QDQ7_RESOURCE_SUBDIR}/${B_SUBFOLDER}\")
        set(qdq7_link_target \"${src}\")
        cmake_path(IS_PREFIX CMAKE_INSTALL_PREFIX \"${src}\" NORMALIZE qdq7_below_prefix)
        if(qdq7_below_prefix)
          file(RELATIVE_PATH qdq7_link_target \"\${qdq7_link_dir}\" \"${src}\")
        endif()
        set(qdq7_link \"\$ENV{DESTDIR}\${qdq7_link_dir}/${name}\")
        message(STATUS \"Installing: \${qdq7_link} -> \${qdq7_link_target}\")
        file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${qdq7_link_dir}\")
        file(CREATE_LINK \"\${qdq7_link_target}\" \"\${qdq7_link}\" SYMBOLIC)
        list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${qdq7_link}\")")
      set_property(GLOBAL APPEND PROPERTY QDQ7_SYSTEM_FILES "${src}")
    endif()
  endforeach()
  add_custom_target(${target} ALL DEPENDS ${outputs})
endfunction()
