# The Google Fonts documents (catalogue, variable list, metadata reply). Kept
# beside fuzz.cmake so that kernova_add_fuzz is defined when it is read.
kernova_add_fuzz(google_catalog
  SOURCES ${PROJECT_SOURCE_DIR}/tests/google/fuzz_google_catalog.cpp ${PROJECT_SOURCE_DIR}/google/GoogleCatalogDocument.cpp
          ${PROJECT_SOURCE_DIR}/tests/fuzz/NullLogger.cpp
  LIBS kernova_fontfile kernova_platform nlohmann_json::nlohmann_json
  SEEDS ${PROJECT_SOURCE_DIR}/tests/google/fuzz-seeds)
