# The glyph browser's character map walk and GSUB ligature reader.
set(glyph_fuzz_dir ${CMAKE_CURRENT_LIST_DIR})
kernova_add_fuzz(glyph_tables
  SOURCES ${glyph_fuzz_dir}/fuzz_glyph_tables.cpp ${glyph_fuzz_dir}/NullLogger.cpp
          ${PROJECT_SOURCE_DIR}/catalog/details/CharacterMap.cpp ${PROJECT_SOURCE_DIR}/catalog/details/LigatureMap.cpp
  LIBS kernova_fontfile kernova_platform Qt6::Core
  SEEDS ${glyph_fuzz_dir}/sfnt-seeds ${glyph_fuzz_dir}/glyph-seeds)
target_link_libraries(replay_glyph_tables PRIVATE Qt6::Core)
