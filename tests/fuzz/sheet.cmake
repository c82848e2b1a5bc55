# The classification sample sheet over hostile font files. Kept beside
# fuzz.cmake so that kernova_add_fuzz is defined when it is read. The replay
# also runs the generated fixture fonts (huge glyphs, bitmap and colour
# tables, truncated files) under the sanitizers.
kernova_add_fuzz(classification_sheet
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_classification_sheet.cpp ${CMAKE_CURRENT_LIST_DIR}/NullLogger.cpp
          ${PROJECT_SOURCE_DIR}/analysis/ClassificationSheet.cpp ${PROJECT_SOURCE_DIR}/render/FaceFile.cpp
  LIBS Qt6::Core PkgConfig::FREETYPE
  SEEDS ${CMAKE_CURRENT_LIST_DIR}/sfnt-seeds ${PROJECT_SOURCE_DIR}/tests/fixtures/generated
        ${PROJECT_SOURCE_DIR}/tests/fixtures/fonts/DejaVuSans.ttf
        # bitmap strikes (1-bit) and colour strikes (BGRA), from scripts/install-deps.sh
        /usr/share/fonts/opentype/terminus/terminus-normal.otb /usr/share/fonts/truetype/noto/NotoColorEmoji.ttf)
target_link_libraries(replay_classification_sheet PRIVATE Qt6::Core PkgConfig::FREETYPE)
