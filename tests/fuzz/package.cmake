# Font packages: the archive unpacker over hostile bytes. Kept beside fuzz.cmake
# so that kernova_add_fuzz is defined when it is read.
kernova_add_fuzz(font_package
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_font_package.cpp ${CMAKE_CURRENT_LIST_DIR}/NullLogger.cpp
          ${PROJECT_SOURCE_DIR}/library/import/ArchiveUnpacker.cpp
  LIBS PkgConfig::LIBARCHIVE
  SEEDS ${CMAKE_CURRENT_LIST_DIR}/package-seeds)
target_link_libraries(replay_font_package PRIVATE PkgConfig::LIBARCHIVE)
