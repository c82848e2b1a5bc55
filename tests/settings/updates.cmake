# The update check, the signed package download and the hand-over, against
# the loopback HTTPS server, with the fixture test key linked in.
kernova_add_test(test_settings_updates
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/UpdateCheckTest.cpp ${CMAKE_CURRENT_LIST_DIR}/SettingsTestSupport.cpp
          ${PROJECT_SOURCE_DIR}/tests/google/LoopbackServer.cpp ${PROJECT_SOURCE_DIR}/tests/platform/UpdateTestSigning.cpp
  LIBS kernova_update_key_test kernova_settings kernova_google Qt6::Network Qt6::Quick Qt6::Test OpenSSL::Crypto)
kernova_test_uses_path(test_settings_updates KERNOVA_GOOGLE_TLS_DIR "${PROJECT_SOURCE_DIR}/tests/google/tls")
kernova_test_uses_program(test_settings_updates KERNOVA_UPDATER kernova-updater-testkey)

# The update pill of the real program (built with the test key) on a display,
# end to end with the test-key updater in a prefix of its own.
kernova_add_test(test_settings_update_program
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/UpdateProgramTest.cpp ${PROJECT_SOURCE_DIR}/tests/google/LoopbackServer.cpp
          ${PROJECT_SOURCE_DIR}/tests/platform/UpdateTestSigning.cpp
  LIBS kernova_google Qt6::Core Qt6::Gui Qt6::Network Qt6::Test OpenSSL::Crypto PkgConfig::LIBARCHIVE
  TIMEOUT 300)
kernova_test_uses_path(test_settings_update_program KERNOVA_SCREENSHOT_DIR "${CMAKE_BINARY_DIR}/screenshots")
kernova_test_uses_program(test_settings_update_program KERNOVA_PROGRAM kernova-testkey)
kernova_test_uses_program(test_settings_update_program KERNOVA_UPDATER kernova-updater-testkey)
kernova_test_uses_program(test_settings_update_program KERNOVA_SCREEN_GRAB catalog_screen_grab)
kernova_test_uses_path(test_settings_update_program KERNOVA_GOOGLE_TLS_DIR "${PROJECT_SOURCE_DIR}/tests/google/tls")
