# The Google Fonts catalogue in the catalogue model, against a loopback server.
kernova_add_test(test_catalog_google
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/GoogleModelTest.cpp ${PROJECT_SOURCE_DIR}/tests/google/LoopbackServer.cpp
  LIBS kernova_catalog kernova_google kernova_settings Qt6::Network Qt6::Test)
kernova_test_uses_path(test_catalog_google KERNOVA_GOOGLE_TLS_DIR "${PROJECT_SOURCE_DIR}/tests/google/tls")

# The whole program opened on the Google view, as a child process.
kernova_add_test(test_catalog_google_program
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/GoogleProgramTest.cpp ${PROJECT_SOURCE_DIR}/tests/google/LoopbackServer.cpp
  LIBS kernova_google kernova_fontfile SQLite::SQLite3 Qt6::Core Qt6::Gui Qt6::Network
  TIMEOUT 240)
kernova_test_uses_path(test_catalog_google_program KERNOVA_SCREENSHOT_DIR "${CMAKE_BINARY_DIR}/screenshots")
kernova_test_uses_path(test_catalog_google_program KERNOVA_GOOGLE_TLS_DIR "${PROJECT_SOURCE_DIR}/tests/google/tls")
kernova_test_uses_program(test_catalog_google_program KERNOVA_PROGRAM kernova)
kernova_test_uses_program(test_catalog_google_program KERNOVA_SCREEN_GRAB catalog_screen_grab)
