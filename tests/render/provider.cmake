# The specimen provider, its font resolution, glyph sheets, the warm-up
# worker and specimens.db.
find_package(Qt6 REQUIRED COMPONENTS Test Qml)
kernova_add_test(test_provider
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/SpecimenDatabaseTest.cpp ${CMAKE_CURRENT_LIST_DIR}/SpecimenRequestTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/SpecimenFontResolverTest.cpp ${CMAKE_CURRENT_LIST_DIR}/FontColorImageProviderTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/SpecimenWarmupWorkerTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/EmojiFontsTest.cpp
  LIBS kernova_render Qt6::Test Qt6::Qml Qt6::Quick SQLite::SQLite3)

# Google Fonts families in the provider, against a loopback server.
find_package(Qt6 REQUIRED COMPONENTS Network)
kernova_add_test(test_provider_google
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ProviderGoogleTest.cpp ${PROJECT_SOURCE_DIR}/tests/google/LoopbackServer.cpp
  LIBS kernova_render kernova_google Qt6::Test Qt6::Network)
kernova_test_uses_path(test_provider_google KERNOVA_GOOGLE_TLS_DIR "${PROJECT_SOURCE_DIR}/tests/google/tls")

# The real program's cards under the test's display.
kernova_add_test(test_provider_program
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ProviderProgramTest.cpp
  LIBS kernova_db kernova_fontfile SQLite::SQLite3 Qt6::Core Qt6::Gui
  TIMEOUT 240)
kernova_test_uses_path(test_provider_program KERNOVA_SCREENSHOT_DIR "${CMAKE_BINARY_DIR}/screenshots")
kernova_test_uses_program(test_provider_program KERNOVA_PROGRAM kernova)
kernova_test_uses_program(test_provider_program KERNOVA_SCREEN_GRAB catalog_screen_grab)
