# The catalogue's lookups and details of a row, over real font files.
kernova_add_test(test_catalog_detailsmodel
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/detailsmodelTest.cpp
  LIBS kernova_catalog Qt6::Test)

# The details readers alone, over a row store and the model's hooks.
kernova_add_test(test_catalog_rowdetails
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/RowDetailsTest.cpp
  LIBS kernova_catalog Qt6::Test)
