# kernova-updater with the test key, on temporary install folders.
kernova_add_test(test_updater
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/UpdaterTest.cpp ${PROJECT_SOURCE_DIR}/tests/platform/UpdateTestSigning.cpp
  LIBS kernova_updater_core OpenSSL::Crypto PkgConfig::LIBARCHIVE Qt6::Test
  TIMEOUT 300)
kernova_test_uses_program(test_updater KERNOVA_UPDATER kernova-updater-testkey)
