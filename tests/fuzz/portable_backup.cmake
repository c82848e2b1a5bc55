# The portable backup reader (container, JSON, references). Kept beside
# fuzz.cmake so that kernova_add_fuzz is defined when it is read.
set(kernova_backup_reader_sources
  ${CMAKE_CURRENT_LIST_DIR}/fuzz_backup_reader.cpp ${PROJECT_SOURCE_DIR}/backup/BackupContainer.cpp
  ${PROJECT_SOURCE_DIR}/backup/BackupJson.cpp ${PROJECT_SOURCE_DIR}/backup/BackupRecords.cpp
  ${PROJECT_SOURCE_DIR}/backup/FontReference.cpp ${PROJECT_SOURCE_DIR}/backup/BackupJsonWriter.cpp
  ${PROJECT_SOURCE_DIR}/backup/FontLookupIndex.cpp
  ${PROJECT_SOURCE_DIR}/backup/BackupText.cpp ${PROJECT_SOURCE_DIR}/backup/GoogleCatalogIndex.cpp
  ${PROJECT_SOURCE_DIR}/platform/AtomicFile.cpp ${PROJECT_SOURCE_DIR}/platform/PathKey.cpp
  ${CMAKE_CURRENT_LIST_DIR}/NullLogger.cpp ${PROJECT_SOURCE_DIR}/tests/settings/FuzzLogShorthands.cpp)
kernova_add_fuzz(backup_reader
  SOURCES ${kernova_backup_reader_sources}
  LIBS Qt6::Core PkgConfig::FREETYPE ZLIB::ZLIB nlohmann_json::nlohmann_json
  SEEDS ${CMAKE_CURRENT_LIST_DIR}/backup-seeds)
target_link_libraries(replay_backup_reader PRIVATE Qt6::Core PkgConfig::FREETYPE ZLIB::ZLIB)
