# Tests of the cloud-drive folders.
kernova_add_test(test_library_cloud
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/cloudTest.cpp
  LIBS kernova_library)
