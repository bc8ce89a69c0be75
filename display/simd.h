// Whether the tuned drawing paths use SSE2: wherever the compiler targets it, unless the build
// defines ORDINEL_NO_SIMD. The browser build has no SSE2 and runs the plain loops; the tests build
// the drawing a second time with ORDINEL_NO_SIMD so that those loops are run on this machine too.
#pragma once

#if defined(__SSE2__) && !defined(ORDINEL_NO_SIMD)
#define ORDINEL_SSE2 1
#include <emmintrin.h>
#else
#define ORDINEL_SSE2 0
#endif
