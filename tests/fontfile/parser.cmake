kernova_add_test(test_fontfile_parser
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/NameDecodingTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/PathEncodingTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/FontFileParserTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/ScriptDetectionTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/FontPropertiesTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/SampleTextsTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/SfntFaceTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/LargeFileReadsTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/WebFontTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/CollectionFacesTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/ColourFontNamesTest.cpp
  LIBS kernova_fontfile PkgConfig::WOFF2ENC)
