# The real program on the test's display with its views read from a copy of
# the source views and a harness added: the collection, Foundry index and
# dialog flows, with pictures for the reader.
kernova_add_test(test_flows_program
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/FlowsProgramTest.cpp
  LIBS kernova_db kernova_fontfile Qt6::Core Qt6::Gui Qt6::Test
  TIMEOUT 300)
kernova_test_uses_path(test_flows_program KERNOVA_SCREENSHOT_DIR "${CMAKE_BINARY_DIR}/screenshots")
kernova_test_uses_path(test_flows_program KERNOVA_VIEWS_SOURCE "${PROJECT_SOURCE_DIR}/QML")
kernova_test_uses_program(test_flows_program KERNOVA_PROGRAM kernova)
kernova_test_uses_program(test_flows_program KERNOVA_SCREEN_GRAB catalog_screen_grab)

# Switches that hold across restarts, the cloud views without a service and
# an account switch archived once, through the same harness.
kernova_add_test(test_switches_program
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/SwitchesProgramTest.cpp
  LIBS kernova_db kernova_fontfile kernova_platform Qt6::Core Qt6::Gui Qt6::Test
  TIMEOUT 300)
kernova_test_uses_path(test_switches_program KERNOVA_SCREENSHOT_DIR "${CMAKE_BINARY_DIR}/screenshots")
kernova_test_uses_path(test_switches_program KERNOVA_VIEWS_SOURCE "${PROJECT_SOURCE_DIR}/QML")
kernova_test_uses_path(test_switches_program KERNOVA_SOURCE_DIR "${PROJECT_SOURCE_DIR}")
kernova_test_uses_program(test_switches_program KERNOVA_PROGRAM kernova)
kernova_test_uses_program(test_switches_program KERNOVA_SCREEN_GRAB catalog_screen_grab)

# Each view scrolled to the end of its grid, through the same harness, with
# every Google host a loopback server.
kernova_add_test(test_views_to_the_end_program
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ScrolledToTheEndProgramTest.cpp ${PROJECT_SOURCE_DIR}/tests/google/LoopbackServer.cpp
  LIBS kernova_google kernova_db kernova_fontfile SQLite::SQLite3 Qt6::Core Qt6::Gui Qt6::Network Qt6::Test
  TIMEOUT 600)
kernova_test_uses_path(test_views_to_the_end_program KERNOVA_SCREENSHOT_DIR "${CMAKE_BINARY_DIR}/screenshots")
kernova_test_uses_path(test_views_to_the_end_program KERNOVA_VIEWS_SOURCE "${PROJECT_SOURCE_DIR}/QML")
kernova_test_uses_path(test_views_to_the_end_program KERNOVA_GOOGLE_TLS_DIR "${PROJECT_SOURCE_DIR}/tests/google/tls")
kernova_test_uses_program(test_views_to_the_end_program KERNOVA_PROGRAM kernova)
kernova_test_uses_program(test_views_to_the_end_program KERNOVA_SCREEN_GRAB catalog_screen_grab)
