// ModuleEntry: ZAMCV_MODULE_ENTRY marks a module's entry point (detail/Module.h),
// the one function it exports: with C linkage, so that the program finds it by
// its plain name, and visible outside the module, whose other symbols stay
// hidden.
//
//   ZAMCV_MODULE_ENTRY const zamcv::ImageCodecs* zamcv_image_codecs();
#pragma once

#if defined(_WIN32)
#define ZAMCV_MODULE_ENTRY extern "C" __declspec(dllexport)
#elif defined(__GNUC__)
#define ZAMCV_MODULE_ENTRY extern "C" __attribute__((visibility("default")))
#else
#define ZAMCV_MODULE_ENTRY extern "C"
#endif
