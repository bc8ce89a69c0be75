# ordinel_test(NAME SOURCES... LIBS...): one GoogleTest binary, each case its own ctest entry
# with a timeout, so a hang fails one case instead of the whole run.
find_package(GTest REQUIRED)
include(GoogleTest)

function(ordinel_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main)
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
    PROPERTIES TIMEOUT 60
    DISCOVERY_TIMEOUT 30)
endfunction()
