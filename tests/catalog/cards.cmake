# The real program's grid of font cards on the display, in both themes.
kernova_add_test(test_cards_program
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/CardsProgramTest.cpp
  LIBS kernova_db kernova_fontfile Qt6::Core Qt6::Gui
  TIMEOUT 240)
kernova_test_uses_path(test_cards_program KERNOVA_SCREENSHOT_DIR "${CMAKE_BINARY_DIR}/screenshots")
kernova_test_uses_program(test_cards_program KERNOVA_PROGRAM kernova)
kernova_test_uses_program(test_cards_program KERNOVA_SCREEN_GRAB catalog_screen_grab)
