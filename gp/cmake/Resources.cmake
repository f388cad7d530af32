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
# with ALL) and installs them into <prefix>/share/qdq7-updater/<dir>.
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
    install(FILES ${src} DESTINATION "${QDQ7_RESOURCE_SUBDIR}/${B_SUBFOLDER}")
  endforeach()
  add_custom_target(${target} ALL DEPENDS ${outputs})
endfunction()
