find_package(GTest REQUIRED)
include(GoogleTest)

# ravelko_add_test(NAME LABEL label SOURCES ... LIBS ... [UNPRIVILEGED] [TIMEOUT seconds]
#                  [PROPERTIES name value ...])
# Every test gets a label, a timeout and the offscreen Qt platform, so no run depends on a display;
# under the sanitizers, leaks that system libraries keep for the process's life are suppressed.
# UNPRIVILEGED: the suite has permission cases that root skips; its tests also get the label
# `unprivileged`, by which scripts/test.sh finds the suites to run once more as an unprivileged user.
function(ravelko_add_test name)
  cmake_parse_arguments(ARG "UNPRIVILEGED" "LABEL;TIMEOUT" "SOURCES;LIBS;PROPERTIES" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  # Tests reach their helpers (tests/support/...) and any header of the tree from the root.
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} ravelko_warnings GTest::gtest GTest::gtest_main GTest::gmock)
  target_compile_definitions(${name} PRIVATE RAVELKO_BINARY_DIR="${CMAKE_BINARY_DIR}"
                                             RAVELKO_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  if(RAVELKO_SANITIZE)
    target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/lsan_suppressions.cpp)
  endif()
  # Discovered tests take their properties as one flat list, which cannot carry a list value:
  # ENVIRONMENT holds one variable here, so any further ones are for the test's own code to set.
  # Parameter values are left out of the test names: the case names already say which row it is.
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    NO_PRETTY_VALUES
    PROPERTIES LABELS "${ARG_LABEL}" TIMEOUT ${ARG_TIMEOUT} ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
               ${ARG_PROPERTIES})
  if(ARG_UNPRIVILEGED)
    # The second label is set once the tests are discovered (after the discovery's own include).
    set(labels_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_labels.cmake)
    file(WRITE ${labels_file}
         "if(${name}_TESTS)\n  set_tests_properties(\${${name}_TESTS} PROPERTIES LABELS \"${ARG_LABEL};unprivileged\")\nendif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${labels_file})
  endif()
endfunction()
