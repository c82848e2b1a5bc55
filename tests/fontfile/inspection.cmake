# Font inspection: collection faces, feature catalogue, variation data and
# the technical inspector report.
kernova_add_test(test_fontfile_inspection
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/FontFacesTest.cpp
  LIBS kernova_fontfile)
