# Shared build settings and helpers of the project.

include_guard(GLOBAL)

find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)

# Boost 1.81 from Debian's versioned packages.
set(Boost_NO_WARN_NEW_VERSIONS ON)
find_package(Boost 1.81 EXACT REQUIRED COMPONENTS thread chrono filesystem locale)

# Warnings for our own code only; third-party headers come in as system headers.
add_library(qdq7_warnings INTERFACE)
target_compile_options(qdq7_warnings INTERFACE
  $<$<COMPILE_LANGUAGE:CXX>:-Wall -Wextra>
  $<$<COMPILE_LANGUAGE:C>:-Wall -Wextra>)

if(QDQ7_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
if(QDQ7_FUZZ)
  # Every library of ours is instrumented for libFuzzer's coverage and checked
  # by the sanitizers; the fuzz programs add the fuzzer's own main.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
if(QDQ7_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

find_package(GTest REQUIRED)
include(GoogleTest)

# qdq7_add_test(<name> SOURCES ... LIBS ... [LABELS ...] [TIMEOUT s])
# One test binary is one CTest entry. Label "display" marks tests that need an
# X display (the test command runs everything under Xvfb); "slow" marks long
# end-to-end runs.
function(qdq7_add_test name)
  cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main qdq7_warnings)
  add_test(NAME ${name} COMMAND ${name})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT})
  if(T_LABELS)
    set_tests_properties(${name} PROPERTIES LABELS "${T_LABELS}")
  endif()
  # Tests on the shared X display take turns: one test's windows and dialogs
  # must not take the keyboard focus from another test's injected input.
  if("display" IN_LIST T_LABELS)
    set_tests_properties(${name} PROPERTIES RESOURCE_LOCK x11_input)
  endif()
endfunction()
