kernova_add_bench(parse
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ParseBench.cpp
  LIBS kernova_fontfile PkgConfig::FONTCONFIG PkgConfig::FREETYPE Threads::Threads)
