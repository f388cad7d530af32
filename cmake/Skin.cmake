# The updater's skin: stylesheets, pictures and fonts, in the program's
# resource folder and linked into programs as the last fallback.
#
#   qdq7_add_skin(STYLESHEETS <file>... PICTURES <svg>... FONTS <file>...)
# Builds the skin (called once, by resources/CMakeLists.txt):
#   - every SVG drawing is rendered with rsvg-convert to NAME.png (its own
#     size) and NAME@2x.png (twice that), so no picture is scaled at run time
#     on a scale-1 or scale-2 display; a drawing that links another SVG file
#     (<image xlink:href="other.svg">) is rendered again when that one changes;
#   - stylesheets, pictures and fonts go to
#     <build resource folder>/skin/{stylesheets,pictures,fonts} (target
#     qdq7_skin_files, built with ALL) and are installed to
#     <prefix>/share/qdq7-updater/skin/...;
#   - all of them are registered as compiled resources under their file names
#     ("FirmwareUpdaterStyles.txt", "button-normal@2x.png", ...) in the static
#     library qdq7_skin.
#
#   qdq7_link_skin(<target>)
# Links the whole skin into <target> as compiled resources, the last place the
# toolkit looks for a skin file, so that the window looks right even from a
# build whose resource folder is missing; and makes <target> depend on the
# skin's files in the build resource folder.
include_guard(GLOBAL)
include(${PROJECT_SOURCE_DIR}/gp/cmake/Resources.cmake)

find_program(QDQ7_RSVG_CONVERT rsvg-convert REQUIRED)

set(QDQ7_SKIN_BUILD_DIR "${QDQ7_RESOURCE_BUILD_DIR}/skin" CACHE INTERNAL "the skin in the build resource folder")

# The SVG files a drawing links with <image ... href="file.svg">, as absolute
# paths (they are rendered into it, so it depends on them).
function(_qdq7_skin_linked_drawings svg out_var)
  file(STRINGS ${svg} lines REGEX "href=\"[^\"#]+\\.svg\"")
  cmake_path(GET svg PARENT_PATH dir)
  set(linked)
  foreach(line ${lines})
    string(REGEX MATCHALL "href=\"[^\"#]+\\.svg\"" refs "${line}")
    foreach(ref ${refs})
      string(REGEX REPLACE "^href=\"(.*)\"$" "\\1" file "${ref}")
      cmake_path(ABSOLUTE_PATH file BASE_DIRECTORY ${dir} NORMALIZE)
      list(APPEND linked ${file})
    endforeach()
  endforeach()
  set(${out_var} ${linked} PARENT_SCOPE)
endfunction()

function(qdq7_add_skin)
  cmake_parse_arguments(S "" "" "STYLESHEETS;PICTURES;FONTS" ${ARGN})

  # One empty translation unit: the linked files register themselves through
  # the libraries qdq7_embed_resource adds to qdq7_skin.
  set(anchor ${CMAKE_CURRENT_BINARY_DIR}/qdq7_skin.cpp)
  file(CONFIGURE OUTPUT ${anchor} CONTENT "// The skin's files are linked by qdq7_embed_resource (cmake/Skin.cmake).\n")
  add_library(qdq7_skin STATIC ${anchor})

  set(outputs)
  foreach(svg ${S_PICTURES})
    cmake_path(ABSOLUTE_PATH svg BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} NORMALIZE)
    cmake_path(GET svg STEM name)
    _qdq7_skin_linked_drawings(${svg} linked)
    set(png "${QDQ7_SKIN_BUILD_DIR}/pictures/${name}.png")
    set(png2x "${QDQ7_SKIN_BUILD_DIR}/pictures/${name}@2x.png")
    add_custom_command(OUTPUT ${png} ${png2x}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${QDQ7_SKIN_BUILD_DIR}/pictures
      COMMAND ${QDQ7_RSVG_CONVERT} --zoom=1 --format=png --output=${png} ${svg}
      COMMAND ${QDQ7_RSVG_CONVERT} --zoom=2 --format=png --output=${png2x} ${svg}
      DEPENDS ${svg} ${linked}
      COMMENT "Rendering the skin picture ${name}"
      VERBATIM)
    list(APPEND outputs ${png} ${png2x})
    install(FILES ${png} ${png2x} DESTINATION "${QDQ7_RESOURCE_SUBDIR}/skin/pictures")
  endforeach()

  add_custom_target(qdq7_skin_files ALL DEPENDS ${outputs})

  # Stylesheets and fonts are copied as they are.
  qdq7_bundle_files(qdq7_skin_stylesheets SUBFOLDER skin/stylesheets FILES ${S_STYLESHEETS})
  qdq7_bundle_files(qdq7_skin_fonts SUBFOLDER skin/fonts FILES ${S_FONTS})
  add_dependencies(qdq7_skin_files qdq7_skin_stylesheets qdq7_skin_fonts)

  foreach(file ${outputs} ${S_STYLESHEETS} ${S_FONTS})
    cmake_path(GET file FILENAME name)
    qdq7_embed_resource(qdq7_skin NAME ${name} FILE ${file} DEPENDS qdq7_skin_files)
  endforeach()
endfunction()

function(qdq7_link_skin target)
  if(NOT TARGET qdq7_skin)
    message(FATAL_ERROR "qdq7_link_skin(${target}): the skin is not defined yet (add_subdirectory(resources) first)")
  endif()
  target_link_libraries(${target} PRIVATE qdq7_skin)
  add_dependencies(${target} qdq7_skin_files)
endfunction()
