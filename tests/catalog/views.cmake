# The catalogue's selection, batches over it, deleting to the Trash and the
# file and view-setting actions, over an activation engine on in-memory fakes.
kernova_add_test(test_catalog_views
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/viewsSelectionTest.cpp ${CMAKE_CURRENT_LIST_DIR}/viewsShellTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/batchDeleteTest.cpp ${CMAKE_CURRENT_LIST_DIR}/batchStepsTest.cpp
  LIBS kernova_catalog kernova_activation Qt6::Test Qt6::Qml Qt6::Quick)
