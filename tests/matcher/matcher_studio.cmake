# The matcher studio: image intake, canvas edits, letter segmentation and
# the controller that QML drives.
kernova_add_test(test_matcher_studio
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/GlyphSegmentationTest.cpp ${CMAKE_CURRENT_LIST_DIR}/MatcherIntakeTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/MatcherControllerTest.cpp
  LIBS kernova_matcher Qt6::Test)

# The real program's matcher views on the test's display, in both themes.
kernova_add_test(test_matcher_views_program
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/MatcherViewsProgramTest.cpp
  LIBS kernova_db kernova_fontfile Qt6::Core Qt6::Gui Qt6::Test
  TIMEOUT 240)
kernova_test_uses_path(test_matcher_views_program KERNOVA_SCREENSHOT_DIR "${CMAKE_BINARY_DIR}/screenshots")
kernova_test_uses_program(test_matcher_views_program KERNOVA_PROGRAM kernova)
kernova_test_uses_program(test_matcher_views_program KERNOVA_SCREEN_GRAB catalog_screen_grab)
