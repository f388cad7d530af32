# The raster core of UIA: pictures with their readers, fonts and text, string
# croppers and the resource facade (uia_graphics, no GTK, no cairo), and the
# conversion of pictures to cairo image surfaces (uia_graphics_cairo).

find_package(PNG REQUIRED)
find_package(JPEG REQUIRED)
find_package(Freetype REQUIRED)
pkg_check_modules(LCMS2 REQUIRED IMPORTED_TARGET lcms2)
pkg_check_modules(PIXMAN REQUIRED IMPORTED_TARGET pixman-1)
pkg_check_modules(CAIRO REQUIRED IMPORTED_TARGET cairo)

# The default font, "TTFd" resource 1, linked into the program at build time.
set(QDQ7_DEFAULT_FONT "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf" CACHE FILEPATH
    "TrueType file linked into the program as the default font (TTFd 1)")
if(NOT EXISTS "${QDQ7_DEFAULT_FONT}")
  message(FATAL_ERROR "Default font ${QDQ7_DEFAULT_FONT} not found (package fonts-dejavu-core)")
endif()

add_library(uia_graphics STATIC
  ${CMAKE_CURRENT_LIST_DIR}/src/PixelRows.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/PictureProperties.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/Picture.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/PictureCombiner.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/PictureScale.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/PictureReader_PNG.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/PictureReader_JPG.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/PictureReader_TGA.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/FontEngine.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/Font.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/ResourceFacade.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/StringCropper.cpp
)
target_include_directories(uia_graphics PUBLIC ${CMAKE_CURRENT_LIST_DIR}/include)
target_link_libraries(uia_graphics
  PUBLIC gp bv
  PRIVATE PNG::PNG JPEG::JPEG Freetype::Freetype PkgConfig::LCMS2 PkgConfig::PIXMAN Boost::headers
          qdq7_warnings)
qdq7_embed_resource(uia_graphics NAME TTFd TYPE_INDEX 1 FILE ${QDQ7_DEFAULT_FONT})
# The row kernels are the hot loops of painting.
if(NOT CMAKE_BUILD_TYPE STREQUAL "Debug")
  set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/src/PixelRows.cpp PROPERTIES COMPILE_OPTIONS "-O3")
endif()

# Pictures as cairo image surfaces, for the GTK window binding.
add_library(uia_graphics_cairo STATIC ${CMAKE_CURRENT_LIST_DIR}/gtk/PictureSurface_UIA_GTK.cpp)
target_include_directories(uia_graphics_cairo
  PUBLIC ${CMAKE_CURRENT_LIST_DIR}
  PRIVATE ${CMAKE_CURRENT_LIST_DIR}/src)
target_link_libraries(uia_graphics_cairo PUBLIC uia_graphics PkgConfig::CAIRO PRIVATE qdq7_warnings)

# In the fuzz build the raster core is instrumented for libFuzzer's coverage
# and checked by the sanitizers (tests/fuzz).
if(QDQ7_FUZZ)
  foreach(lib uia_graphics uia_graphics_cairo)
    target_compile_options(${lib} PRIVATE -fsanitize=fuzzer-no-link,address,undefined)
    target_link_options(${lib} INTERFACE -fsanitize=address,undefined)
  endforeach()
endif()
