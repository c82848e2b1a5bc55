# Tests of importing fonts and packages, hidden and uninstalled system fonts
# and folder metadata through the catalogue.
kernova_add_test(test_catalog_import
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/importModelTest.cpp
  LIBS kernova_catalog kernova_library kernova_fontfile Qt6::Test PkgConfig::LIBARCHIVE
  TIMEOUT 240)
set_property(TEST test_catalog_import APPEND PROPERTY ENVIRONMENT "KERNOVA_DEBUG=1")
