# ordinel_test(NAME SOURCES... LIBS... [TIMEOUT seconds]): one GoogleTest binary, each case its own
# ctest entry with a timeout (60 s unless given), so a hang fails one case instead of the whole run.
find_package(GTest REQUIRED)
include(GoogleTest)

function(ordinel_test name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 60)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} test_support GTest::gtest GTest::gtest_main)
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
    PROPERTIES TIMEOUT ${ARG_TIMEOUT} ENVIRONMENT "${ORDINEL_TEST_ENVIRONMENT}"
    DISCOVERY_TIMEOUT 30)
endfunction()
