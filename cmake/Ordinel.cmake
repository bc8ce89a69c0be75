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

# The drawing a second time with its SIMD paths off: NAME_plain is library NAME's own sources
# built with ORDINEL_NO_SIMD, linking the plain twin of each library NAME links that has one.
# The plain loops are what the browser build runs; the twins run them here.
function(ordinel_plain_twin name)
  get_target_property(sources ${name} SOURCES)
  get_target_property(folder ${name} SOURCE_DIR)
  get_target_property(links ${name} INTERFACE_LINK_LIBRARIES)
  list(TRANSFORM sources PREPEND ${folder}/)
  get_property(twinned GLOBAL PROPERTY ORDINEL_PLAIN_TWINS)
  foreach(library IN LISTS twinned)
    list(TRANSFORM links REPLACE "^${library}$" "${library}_plain")
  endforeach()
  add_library(${name}_plain STATIC ${sources})
  target_compile_definitions(${name}_plain PUBLIC ORDINEL_NO_SIMD)
  target_link_libraries(${name}_plain PUBLIC ${links})
  set_property(GLOBAL APPEND PROPERTY ORDINEL_PLAIN_TWINS ${name})
endfunction()

# ordinel_plain_test(NAME): test NAME again as NAME_plain, on the plain twins of the libraries it
# links; its cases are listed with the prefix "plain.".
function(ordinel_plain_test name)
  get_target_property(sources ${name} SOURCES)
  get_target_property(links ${name} LINK_LIBRARIES)
  get_target_property(definitions ${name} COMPILE_DEFINITIONS)
  get_property(twinned GLOBAL PROPERTY ORDINEL_PLAIN_TWINS)
  foreach(library IN LISTS twinned)
    list(TRANSFORM links REPLACE "^${library}$" "${library}_plain")
  endforeach()
  add_executable(${name}_plain ${sources})
  target_link_libraries(${name}_plain PRIVATE ${links})
  if(definitions)
    target_compile_definitions(${name}_plain PRIVATE ${definitions})
  endif()
  gtest_discover_tests(${name}_plain
    TEST_PREFIX "plain."
    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
    PROPERTIES TIMEOUT 60 ENVIRONMENT "${ORDINEL_TEST_ENVIRONMENT}"
    DISCOVERY_TIMEOUT 30)
endfunction()
