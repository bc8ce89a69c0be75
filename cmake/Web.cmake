# The program for a browser tab, built with Emscripten: the stand-in in platform/ on its web host,
# the subsystems, and the page's entry point in web/. No tests, benchmarks or tools are built here;
# the effect table tells the page's stills how each effect follows the clock.

# Where the page's files go: the program's .js and .wasm, its data files and index.html.
set(ORDINEL_WEB_SITE "${CMAKE_BINARY_DIR}/.." CACHE PATH "The folder the page is served from")

add_library(platform STATIC
  platform/user.cpp
  platform/message_queue.cpp
  platform/gdi.cpp
  platform/formats/bmp_header.cpp
  platform/formats/bmp_reader.cpp
  platform/formats/midi_file.cpp
  platform/formats/whole_file.cpp
  platform/formats/data_files.cpp
  platform/mci.cpp
  platform/audio/sequencer.cpp
  platform/audio/hold_follower.cpp
  platform/audio/soundfont_search.cpp
  platform/audio/tune_soundfont.cpp
  platform/audio/fluid_synthesiser.cpp
  platform/audio/synthesiser_ahead.cpp
  platform/time.cpp
  platform/pacing/poll_pace.cpp
  platform/program_time.cpp
  platform/reset.cpp
  platform/hosts/web/web_video.cpp
  platform/hosts/web/web_clock.cpp
  platform/hosts/web/web_audio.cpp)
target_include_directories(platform PUBLIC ${CMAKE_SOURCE_DIR})
# The synthesiser's C API, declared for the module that the page loads beside the program.
target_include_directories(platform PUBLIC ${CMAKE_SOURCE_DIR}/platform/audio/web)

foreach(subsystem IN ITEMS display image shell effects app)
  add_subdirectory(${subsystem})
endforeach()

add_executable(ordinel web/web_main.cpp web/page_query.cpp web/still.cpp web/music_render.cpp)
target_link_libraries(ordinel PRIVATE app)
set(preload)
foreach(asset IN LISTS ORDINEL_DATA_FILES)
  list(APPEND preload "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/assets/${asset}@/${asset}")
endforeach()
target_link_options(ordinel PRIVATE
  ${preload}
  -sASYNCIFY
  -sASYNCIFY_STACK_SIZE=65536
  -sALLOW_MEMORY_GROWTH
  -sINITIAL_MEMORY=33554432
  -sENVIRONMENT=web
  -sEXPORTED_RUNTIME_METHODS=FS,callMain,ccall
  "SHELL:-sEXPORTED_FUNCTIONS=[_main,_ordinel_page_query,_ordinel_page_pause,_ordinel_page_end,_ordinel_page_seconds]"
  -sINVOKE_RUN=0
  -sEXIT_RUNTIME=0
  -sMODULARIZE
  -sEXPORT_NAME=createOrdinel
  "SHELL:-sASYNCIFY_IMPORTS=[ordinel_web_yield,ordinel_web_rest,ordinel_web_wait,ordinel_web_message_box]"
  "SHELL:--js-library ${CMAKE_SOURCE_DIR}/platform/hosts/web/web_library.js"
  "SHELL:--js-library ${CMAKE_SOURCE_DIR}/web/fluidsynth_library.js")
set_property(TARGET ordinel APPEND PROPERTY LINK_DEPENDS
  ${CMAKE_SOURCE_DIR}/platform/hosts/web/web_library.js ${CMAKE_SOURCE_DIR}/web/fluidsynth_library.js)
list(TRANSFORM ORDINEL_DATA_FILES PREPEND ${CMAKE_SOURCE_DIR}/assets/ OUTPUT_VARIABLE asset_files)
set_property(TARGET ordinel APPEND PROPERTY LINK_DEPENDS ${asset_files})
set_target_properties(ordinel PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${ORDINEL_WEB_SITE} SUFFIX ".js")

# The page and its script, beside the program.
foreach(page_file IN ITEMS page.js screen.js player.js loading.js soundfont_unpack.js audio_output.js
                          audio_worklet.js)
  configure_file(${CMAKE_SOURCE_DIR}/web/${page_file} ${ORDINEL_WEB_SITE}/${page_file} COPYONLY)
endforeach()
# The page carries the project's version, as the Debian package and the Windows resources do.
configure_file(${CMAKE_SOURCE_DIR}/web/index.html ${ORDINEL_WEB_SITE}/index.html @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/assets/icons/ordinel-32.png ${ORDINEL_WEB_SITE}/favicon.png
               COPYONLY)
