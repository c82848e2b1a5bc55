# Tests of the catalogue model.
kernova_add_test(test_catalog
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/RowRecordsTest.cpp ${CMAKE_CURRENT_LIST_DIR}/ModelRolesTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/ModelLoadTest.cpp ${CMAKE_CURRENT_LIST_DIR}/HydrationTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/CountsAndProgressTest.cpp
  LIBS kernova_catalog Qt6::Test)
