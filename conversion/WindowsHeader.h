#pragma once

// <windows.h> as every unit of the project includes it: without the min
// and max macros, which break the standard library's, and without the
// parts of the API that no unit calls.

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#endif
