# The readers the installed-host scan uses on files of Wine prefixes: the
# registry files and the version resource of executables. Kept beside
# fuzz.cmake so that kernova_add_fuzz is defined when it is read.
kernova_add_fuzz(wine_registry
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_wine_registry.cpp ${PROJECT_SOURCE_DIR}/connectors/WineRegistryFile.cpp
          ${CMAKE_CURRENT_LIST_DIR}/NullLogger.cpp
  SEEDS ${CMAKE_CURRENT_LIST_DIR}/wine-registry-seeds)
kernova_add_fuzz(pe_version
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_pe_version.cpp ${PROJECT_SOURCE_DIR}/connectors/PeFileVersion.cpp
          ${CMAKE_CURRENT_LIST_DIR}/NullLogger.cpp
  SEEDS ${CMAKE_CURRENT_LIST_DIR}/pe-version-seeds)
