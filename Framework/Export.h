#pragma once

// Symbols are hidden by default; everything meant for callers is marked.
#if defined(_WIN32)
#  if defined(KTWEB_BUILDING_LIBRARY)
#    define KTWEB_API __declspec(dllexport)
#  else
#    define KTWEB_API __declspec(dllimport)
#  endif
#else
#  define KTWEB_API __attribute__((visibility("default")))
#endif
