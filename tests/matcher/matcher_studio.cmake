# The matcher studio: image intake, canvas edits, letter segmentation and
# the controller that QML drives.
kernova_add_test(test_matcher_studio
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/GlyphSegmentationTest.cpp ${CMAKE_CURRENT_LIST_DIR}/MatcherIntakeTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/MatcherControllerTest.cpp
  LIBS kernova_matcher Qt6::Test)
