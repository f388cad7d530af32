# UIA's application, event, timer, window, menu and input layer: the
# platform-neutral core (uia) and its two bindings, GTK 3 (uia_gtk, the
# product) and headless (uia_headless, tests and runs without a display).

add_library(uia STATIC
  src/AcceleratorManagerImplMap.cpp
  src/AppModule.cpp
  src/ApplicationInstanceSingleton.cpp
  src/CLI.cpp
  src/EventTarget.cpp
  src/EventTimerManager.cpp
  src/Keys.cpp
)
target_include_directories(uia PUBLIC include)
target_link_libraries(uia PUBLIC bv Threads::Threads PRIVATE qdq7_warnings)
if(TARGET gp)
  target_link_libraries(uia PUBLIC gp)
endif()
if(TARGET uia_graphics)
  target_link_libraries(uia PUBLIC uia_graphics)
endif()
# The program's version text (the bundle's short version of the reference
# desktop) comes from the project version.
set_property(SOURCE src/AppModule.cpp APPEND PROPERTY
  COMPILE_DEFINITIONS QDQ7_VERSION_TEXT="${PROJECT_VERSION}")
