# Font inspection: collection faces, feature catalogue, variation data and
# the technical inspector report.
kernova_add_test(test_fontfile_inspection
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/FontFacesTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/OpenTypeCatalogTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/VariableFontDataTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/FontInspectorReportTest.cpp
  LIBS kernova_fontfile)
