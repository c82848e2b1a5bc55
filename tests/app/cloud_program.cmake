# The real program on a display against a loopback cloud service: push, the
# snapshot list with its badges, the comparison and both restores.
kernova_add_test(test_cloud_program
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/CloudProgramTest.cpp ${PROJECT_SOURCE_DIR}/tests/google/LoopbackServer.cpp
  LIBS kernova_db kernova_fontfile kernova_catalog kernova_backup Qt6::Core Qt6::Gui Qt6::Network Qt6::Test
  TIMEOUT 300)
kernova_test_uses_path(test_cloud_program KERNOVA_SCREENSHOT_DIR "${CMAKE_BINARY_DIR}/screenshots")
kernova_test_uses_program(test_cloud_program KERNOVA_PROGRAM kernova)
kernova_test_uses_program(test_cloud_program KERNOVA_SCREEN_GRAB catalog_screen_grab)
kernova_test_uses_path(test_cloud_program KERNOVA_GOOGLE_TLS_DIR "${PROJECT_SOURCE_DIR}/tests/google/tls")
