# The real program's studios and full-window views on the test's display:
# pictures for the reader and the flows a user runs through them.
kernova_add_test(test_compare_studio_program
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/CompareStudioProgramTest.cpp
  LIBS kernova_db kernova_fontfile Qt6::Core Qt6::Gui Qt6::Test
  TIMEOUT 240)
kernova_test_uses_path(test_compare_studio_program KERNOVA_SCREENSHOT_DIR "${CMAKE_BINARY_DIR}/screenshots")
kernova_test_uses_program(test_compare_studio_program KERNOVA_PROGRAM kernova)
kernova_test_uses_program(test_compare_studio_program KERNOVA_SCREEN_GRAB catalog_screen_grab)

kernova_add_test(test_doctor_program
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/DoctorProgramTest.cpp
  LIBS kernova_db kernova_fontfile kernova_catalog Qt6::Core Qt6::Gui Qt6::Test
  TIMEOUT 300)
kernova_test_uses_path(test_doctor_program KERNOVA_SCREENSHOT_DIR "${CMAKE_BINARY_DIR}/screenshots")
kernova_test_uses_program(test_doctor_program KERNOVA_PROGRAM kernova)
kernova_test_uses_program(test_doctor_program KERNOVA_SCREEN_GRAB catalog_screen_grab)

kernova_add_test(test_noto_cards_program
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/NotoCardsProgramTest.cpp
  LIBS kernova_db kernova_fontfile Qt6::Core Qt6::Gui Qt6::Test
  TIMEOUT 240)
kernova_test_uses_path(test_noto_cards_program KERNOVA_SCREENSHOT_DIR "${CMAKE_BINARY_DIR}/screenshots")
kernova_test_uses_program(test_noto_cards_program KERNOVA_PROGRAM kernova)
kernova_test_uses_program(test_noto_cards_program KERNOVA_SCREEN_GRAB catalog_screen_grab)

kernova_add_test(test_matcher_tiny_sample_program
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/MatcherTinySampleProgramTest.cpp
  LIBS kernova_db kernova_fontfile Qt6::Core Qt6::Gui Qt6::Test
  TIMEOUT 300)
kernova_test_uses_path(test_matcher_tiny_sample_program KERNOVA_SCREENSHOT_DIR "${CMAKE_BINARY_DIR}/screenshots")
kernova_test_uses_program(test_matcher_tiny_sample_program KERNOVA_PROGRAM kernova)
kernova_test_uses_program(test_matcher_tiny_sample_program KERNOVA_SCREEN_GRAB catalog_screen_grab)
