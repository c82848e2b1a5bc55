# The update-version reply and the updater's archive reader. Kept beside
# fuzz.cmake so that kernova_add_fuzz is defined when it is read.
kernova_add_fuzz(update_info
  SOURCES ${PROJECT_SOURCE_DIR}/tests/settings/fuzz_update_info.cpp ${PROJECT_SOURCE_DIR}/settings/UpdateInfo.cpp
          ${PROJECT_SOURCE_DIR}/tests/fuzz/NullLogger.cpp ${PROJECT_SOURCE_DIR}/tests/settings/FuzzLogShorthands.cpp
  LIBS Qt6::Core Qt6::Network
  SEEDS ${PROJECT_SOURCE_DIR}/tests/settings/update-seeds)
target_link_libraries(replay_update_info PRIVATE Qt6::Core Qt6::Network)

kernova_add_fuzz(update_archive
  SOURCES ${PROJECT_SOURCE_DIR}/tests/updater/fuzz_update_archive.cpp ${PROJECT_SOURCE_DIR}/updater/UpdateInstaller.cpp
          ${PROJECT_SOURCE_DIR}/library/import/ArchiveUnpacker.cpp
          ${PROJECT_SOURCE_DIR}/tests/fuzz/NullLogger.cpp ${PROJECT_SOURCE_DIR}/tests/settings/FuzzLogShorthands.cpp
  LIBS PkgConfig::LIBARCHIVE
  SEEDS ${PROJECT_SOURCE_DIR}/tests/updater/archive-seeds)
target_link_libraries(replay_update_archive PRIVATE PkgConfig::LIBARCHIVE)
