# Theme files (imports and the theme folders). Kept beside fuzz.cmake so that
# kernova_add_fuzz is defined when it is read.
kernova_add_fuzz(theme_document
  SOURCES ${PROJECT_SOURCE_DIR}/tests/settings/fuzz_theme_document.cpp ${PROJECT_SOURCE_DIR}/settings/ThemeLibrary.cpp
          ${PROJECT_SOURCE_DIR}/settings/SettingsFiles.cpp ${PROJECT_SOURCE_DIR}/platform/AtomicFile.cpp
          ${PROJECT_SOURCE_DIR}/platform/DataPaths.cpp
          ${PROJECT_SOURCE_DIR}/tests/fuzz/NullLogger.cpp
          ${PROJECT_SOURCE_DIR}/tests/settings/FuzzLogShorthands.cpp
  LIBS Qt6::Core Qt6::Gui
  SEEDS ${PROJECT_SOURCE_DIR}/tests/settings/fuzz-seeds)
target_link_libraries(replay_theme_document PRIVATE Qt6::Core Qt6::Gui)
