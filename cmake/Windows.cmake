# The program as a Windows executable. The platform header includes the system's own headers on
# this target, so the stand-in in platform/ is not built, and neither are its hosts, the tests,
# the benchmarks and the tools: only the system's subsystems and the entry point.

# The libraries that link `platform` get the system's services in its place, with the search for
# the data files and the checks that the program applies before the system's loader or sequencer
# sees a file.
add_library(platform STATIC platform/formats/bmp_header.cpp platform/formats/whole_file.cpp
  platform/formats/midi_file.cpp platform/formats/data_files.cpp
  platform/windows/checked_load_image.cpp platform/windows/checked_mci.cpp
  platform/windows/paced_tick_count.cpp platform/pacing/poll_pace.cpp platform/pacing/tick_rest.cpp)
target_include_directories(platform PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(platform PUBLIC winmm gdi32 user32)

foreach(subsystem IN ITEMS display image shell effects app)
  if(EXISTS ${CMAKE_SOURCE_DIR}/${subsystem}/CMakeLists.txt)
    add_subdirectory(${subsystem})
  endif()
endforeach()

# The icon, the manifest and the version information, compiled outside the C++ rules so that none
# of their warning options reach windres.
configure_file(${CMAKE_SOURCE_DIR}/app/ordinel.rc.in ${CMAKE_BINARY_DIR}/ordinel.rc @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/app/ordinel.manifest.in ${CMAKE_BINARY_DIR}/ordinel.manifest @ONLY)
set(ORDINEL_RESOURCES ${CMAKE_BINARY_DIR}/ordinel_resources.o)
add_custom_command(OUTPUT ${ORDINEL_RESOURCES}
  COMMAND ${CMAKE_RC_COMPILER} -I ${CMAKE_SOURCE_DIR}/assets/icons -I ${CMAKE_BINARY_DIR} -O coff
          ${CMAKE_BINARY_DIR}/ordinel.rc ${ORDINEL_RESOURCES}
  DEPENDS ${CMAKE_BINARY_DIR}/ordinel.rc ${CMAKE_BINARY_DIR}/ordinel.manifest
          ${CMAKE_SOURCE_DIR}/assets/icons/ordinel.ico
  VERBATIM)

# The system's start-up code calls WinMain from its runtime library, which the linker searches
# after ours, so the file that defines it is part of the executable itself; the copy in the app library
# is then never pulled from the archive.
add_executable(ordinel WIN32 app/win_main.cpp platform/windows/timer_period.cpp
  platform/windows/data_files_report.cpp ${ORDINEL_RESOURCES})
target_link_libraries(ordinel PRIVATE app)
# One file that runs on a bare system: no runtime libraries beside it.
target_link_options(ordinel PRIVATE -static -static-libgcc -static-libstdc++ $<$<CONFIG:Release>:-s>)

# The frame fingerprints of tests/frame_check.cpp, for the Wine test to compare with the Linux
# build's; a console program, so that its output reaches the test.
if(EXISTS ${CMAKE_SOURCE_DIR}/effects/bump_effect.h AND EXISTS ${CMAKE_SOURCE_DIR}/effects/torus/torus_effect.h)
  add_executable(frame_check tests/frame_check.cpp)
  target_link_libraries(frame_check PRIVATE app)
  target_link_options(frame_check PRIVATE -static -static-libgcc -static-libstdc++)

  # Known moments frozen in the program's window, and the tunnel timed on the real clock, for the
  # Wine test to compare with the Linux renderer's screens; not part of the user's zip.
  add_executable(window_check tests/window_check.cpp platform/windows/timer_period.cpp)
  target_link_libraries(window_check PRIVATE app)
  target_link_options(window_check PRIVATE -static -static-libgcc -static-libstdc++)
endif()

# The trivial Windows program that bench/wine_pacing.sh measures the real one beside under Wine:
# the same window and copy calls, next to no drawing. Not part of the user's zip.
add_executable(ordinel-control WIN32 bench/wine_control.c)
target_link_libraries(ordinel-control PRIVATE winmm gdi32 user32)
target_link_options(ordinel-control PRIVATE -static -static-libgcc)
