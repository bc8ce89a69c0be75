# The program as a Windows executable. The platform header includes the system's own headers on
# this target, so the stand-in in platform/ is not built, and neither are its hosts, the tests,
# the benchmarks and the tools: only the system's subsystems and the entry point.

# The libraries that link `platform` get the system's services in its place.
add_library(platform INTERFACE)
target_include_directories(platform INTERFACE ${CMAKE_SOURCE_DIR})
target_link_libraries(platform INTERFACE winmm gdi32 user32)

foreach(subsystem IN ITEMS display image shell effects app)
  if(EXISTS ${CMAKE_SOURCE_DIR}/${subsystem}/CMakeLists.txt)
    add_subdirectory(${subsystem})
  endif()
endforeach()

# The system's start-up code calls WinMain from its runtime library, which the linker searches
# after ours, so the file that defines it is part of the executable itself; the copy in the app library
# is then never pulled from the archive.
add_executable(ordinel WIN32 app/win_main.cpp)
target_link_libraries(ordinel PRIVATE app)
# One file that runs on a bare system: no runtime libraries beside it.
target_link_options(ordinel PRIVATE -static -static-libgcc -static-libstdc++ $<$<CONFIG:Release>:-s>)

# The frame fingerprints of tests/frame_check.cpp, for the Wine test to compare with the Linux
# build's; a console program, so that its output reaches the test.
if(EXISTS ${CMAKE_SOURCE_DIR}/effects/bump_effect.h AND EXISTS ${CMAKE_SOURCE_DIR}/effects/torus/torus_effect.h)
  add_executable(frame_check tests/frame_check.cpp)
  target_link_libraries(frame_check PRIVATE app)
  target_link_options(frame_check PRIVATE -static -static-libgcc -static-libstdc++)
endif()
