# Tests of unpacking font packages.
kernova_add_test(test_library_import
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/importPackagerTest.cpp
  LIBS kernova_library PkgConfig::LIBARCHIVE
  TIMEOUT 240)
