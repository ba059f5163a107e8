// ZAMOPENCVTOOLS_API: marks the library's exported functions; everything else
// is built hidden.
#pragma once

#if defined(_WIN32)
#  if defined(ZAMOPENCVTOOLS_BUILD)
#    define ZAMOPENCVTOOLS_API __declspec(dllexport)
#  else
#    define ZAMOPENCVTOOLS_API __declspec(dllimport)
#  endif
#else
#  define ZAMOPENCVTOOLS_API __attribute__((visibility("default")))
#endif
