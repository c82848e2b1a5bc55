kernova_add_test(test_fontfile_parser
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/NameDecodingTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/PathEncodingTest.cpp
  LIBS kernova_fontfile)
