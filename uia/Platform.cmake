# UIA's application, event, timer, window, menu and input layer: the
# platform-neutral core (uia) and its two bindings, GTK 3 (uia_gtk, the
# product) and headless (uia_headless, tests and runs without a display).

add_library(uia STATIC
  src/AcceleratorManagerImplMap.cpp
  src/AppModule.cpp
  src/Application.cpp
  src/ApplicationDelegate.cpp
  linux/ApplicationInstanceSingleton_UIA_LINUX.cpp
  src/AsyncEventTargetImpl.cpp
  src/BusyCursor.cpp
  src/CLI.cpp
  src/CursorManager.cpp
  src/DisplayManager.cpp
  src/EventTarget.cpp
  src/EventTimerManager.cpp
  src/External.cpp
  src/InputState.cpp
  src/Keys.cpp
  src/Init_UIA.cpp
  src/Menu.cpp
  src/PlatformBinding.cpp
  src/PowerManager.cpp
  src/ViewInput.cpp
  src/Window.cpp
)
target_include_directories(uia PUBLIC include)
target_link_libraries(uia PUBLIC bv gp uia_graphics Threads::Threads PRIVATE qdq7_warnings)
# The program's version text (the bundle's short version of the reference
# desktop) comes from the project version.
set_property(SOURCE src/AppModule.cpp APPEND PROPERTY
  COMPILE_DEFINITIONS QDQ7_VERSION_TEXT="${PROJECT_VERSION}")

# The headless binding: tests and runs without a display.
add_library(uia_headless STATIC
  headless/Binding_UIA_HEADLESS.cpp
  headless/MainLoop_UIA_HEADLESS.cpp
  headless/Window_UIA_HEADLESS.cpp
)
target_include_directories(uia_headless PUBLIC headless/include PRIVATE src)
target_link_libraries(uia_headless PUBLIC uia PRIVATE qdq7_warnings)

# The GTK 3 binding (X11 and Wayland).
pkg_check_modules(GTK3_UIA REQUIRED IMPORTED_TARGET gtk+-3.0)
add_library(uia_gtk STATIC
  gtk/Application_UIA_GTK.cpp
  gtk/Binding_UIA_GTK.cpp
  gtk/Input_UIA_GTK.cpp
  gtk/MainLoop_UIA_GTK.cpp
  gtk/Menu_UIA_GTK.cpp
  gtk/Window_UIA_GTK.cpp
)
target_include_directories(uia_gtk PUBLIC gtk/include)
target_link_libraries(uia_gtk PUBLIC uia uia_graphics_cairo PkgConfig::GTK3_UIA PRIVATE qdq7_warnings)
