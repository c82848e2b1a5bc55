# The background queue in the real program on a display of its own: the
# start-up chain, input pausing the indexing and idleness resuming it, a quit
# in the middle of a pass and the restart that carries on.
kernova_add_test(test_background_jobs_program
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/BackgroundJobsProgramTest.cpp
  LIBS kernova_db kernova_fontfile SQLite::SQLite3 Qt6::Core Qt6::Gui Qt6::Test
  TIMEOUT 600)
kernova_test_uses_path(test_background_jobs_program KERNOVA_SCREENSHOT_DIR "${CMAKE_BINARY_DIR}/screenshots")
kernova_test_uses_program(test_background_jobs_program KERNOVA_PROGRAM kernova)
kernova_test_uses_program(test_background_jobs_program KERNOVA_SCREEN_GRAB catalog_screen_grab)
