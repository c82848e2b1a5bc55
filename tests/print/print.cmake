# The print studio: page model, targets, primitives, the specimen sheet and
# the PDF, printer and clipboard output (checked with poppler's tools).
kernova_add_test(test_print
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/PrintPageModelTest.cpp ${CMAKE_CURRENT_LIST_DIR}/PrintTargetsTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/PrintSheetTest.cpp ${CMAKE_CURRENT_LIST_DIR}/PrintOutputTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/PrintLayoutsTest.cpp ${CMAKE_CURRENT_LIST_DIR}/PrintFitTest.cpp
  LIBS kernova_print Qt6::Test Qt6::PrintSupport)
kernova_test_uses_path(test_print KERNOVA_SCREENSHOT_DIR "${CMAKE_BINARY_DIR}/screenshots")
