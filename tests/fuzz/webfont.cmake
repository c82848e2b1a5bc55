# WOFF and WOFF2 unwrapping and the parse of what they carry. Kept beside
# fuzz.cmake so that kernova_add_fuzz is defined when it is read.
kernova_add_fuzz(webfont
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_webfont.cpp ${CMAKE_CURRENT_LIST_DIR}/NullLogger.cpp
  LIBS kernova_fontfile kernova_platform
  SEEDS ${CMAKE_CURRENT_LIST_DIR}/webfont-seeds ${CMAKE_CURRENT_LIST_DIR}/sfnt-seeds)
