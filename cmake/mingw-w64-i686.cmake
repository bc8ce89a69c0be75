# 32-bit Windows (i686), the program's native target. Every processor that a supported 32-bit
# Windows runs on has SSE2 (Windows 8 and later require it): the drawing takes its SSE2 paths and
# floating point its registers, as on the other targets, and functions that keep SSE2 values on
# the stack align it themselves, since Windows promises only 4 bytes at a callback.
set(MINGW_TRIPLE i686-w64-mingw32)
set(MINGW_PROCESSOR x86)
set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse -mstackrealign")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse -mstackrealign")
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
