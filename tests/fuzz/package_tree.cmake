# Connector packages: the archive unpacker's folder-keeping mode over hostile
# bytes. Kept beside fuzz.cmake so that kernova_add_fuzz is defined when it is read.
kernova_add_fuzz(package_tree
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_package_tree.cpp ${CMAKE_CURRENT_LIST_DIR}/NullLogger.cpp
          ${PROJECT_SOURCE_DIR}/library/import/ArchiveUnpacker.cpp
  LIBS PkgConfig::LIBARCHIVE
  SEEDS ${CMAKE_CURRENT_LIST_DIR}/package-tree-seeds)
target_link_libraries(replay_package_tree PRIVATE PkgConfig::LIBARCHIVE)
