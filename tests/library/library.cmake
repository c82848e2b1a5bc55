# Tests of font discovery and the folder watcher.
kernova_add_test(test_library
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/FontDiscoveryTest.cpp ${CMAKE_CURRENT_LIST_DIR}/DirectoryWatcherTest.cpp
  LIBS kernova_library
  TIMEOUT 240)
