# Tests of the catalogue's watched folders and of the program filling its
# catalogue from the disk by itself.
kernova_add_test(test_catalog_folders
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/FoldersModelTest.cpp
  LIBS kernova_catalog kernova_library kernova_fontfile Qt6::Test
  TIMEOUT 240)
# The log lines the tests read are written at the information level.
set_property(TEST test_catalog_folders APPEND PROPERTY ENVIRONMENT "KERNOVA_DEBUG=1")
