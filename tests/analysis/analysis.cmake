# The inference engine, the font classifier and the classification sample sheet.
kernova_add_test(test_analysis
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/NetworkBuilder.cpp ${CMAKE_CURRENT_LIST_DIR}/LayerTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/NetTest.cpp ${CMAKE_CURRENT_LIST_DIR}/FontClassifierTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/ClassificationSheetTest.cpp
  LIBS kernova_analysis)
