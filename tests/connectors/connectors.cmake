# The design-application connectors: wire format, the loopback server over
# real sockets, and the connector controller.
kernova_add_test(test_connectors
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/IpcWireTest.cpp ${CMAKE_CURRENT_LIST_DIR}/IPCServerTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/HostConnectorControllerTest.cpp
  LIBS kernova_connectors Qt6::Test)

# The controller with plug-ins: messages, applying fonts, missing-font reports.
kernova_add_test(test_connector_messages
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ConnectorMessagesTest.cpp
  LIBS kernova_connectors kernova_db Qt6::Test)

# A plug-in's missing family resolved, activated and rebound end to end.
kernova_add_test(test_missing_fonts_end_to_end
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/MissingFontsEndToEndTest.cpp
  LIBS kernova_connectors kernova_db kernova_activation Qt6::Test)

# What the user is told after a resolution, the resolve log, and the
# running design applications.
kernova_add_test(test_missing_fonts_notice
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/MissingFontsNoticeTest.cpp
  LIBS kernova_connectors Qt6::Test)

# Matching missing fonts: names, scores, reports and the resolver's decisions.
kernova_add_test(test_missing_font_match
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/MissingFontMatchTest.cpp
  LIBS kernova_connectors)

# The design applications installed in Wine prefixes built by the tests.
kernova_add_test(test_installed_hosts
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/InstalledHostScanTest.cpp ${CMAKE_CURRENT_LIST_DIR}/ConnectorPackagesTest.cpp
  LIBS kernova_connectors Qt6::Test)

# The system's font names and the availability check, over the machine's
# fontconfig and a private session folder.
kernova_add_test(test_system_font_names
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/SystemFontNamesTest.cpp
  LIBS kernova_connectors Qt6::Test)

# The controller's life beside the server's I/O thread, with the connector
# sources compiled under AddressSanitizer so a late call into a destroyed
# controller is caught.
file(GLOB kernova_connectors_checked_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/connectors/*.cpp
     ${PROJECT_SOURCE_DIR}/connectors/*.h)
add_executable(test_connectors_lifetime ${CMAKE_CURRENT_LIST_DIR}/ControllerLifetimeTest.cpp
               ${kernova_connectors_checked_sources})
set(kernova_lifetime_checks -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
target_compile_options(test_connectors_lifetime PRIVATE ${KERNOVA_WARNINGS} ${kernova_lifetime_checks})
target_link_options(test_connectors_lifetime PRIVATE ${kernova_lifetime_checks})
target_link_libraries(test_connectors_lifetime PRIVATE kernova_test_main kernova_platform kernova_activation Qt6::Core
                      Qt6::Gui Qt6::DBus Qt6::Network Qt6::Test nlohmann_json::nlohmann_json)
add_test(NAME test_connectors_lifetime COMMAND test_connectors_lifetime)
set_tests_properties(test_connectors_lifetime PROPERTIES TIMEOUT 120
  ENVIRONMENT "QT_QPA_PLATFORM=offscreen;ASAN_OPTIONS=detect_leaks=0")

# The whole program as a child process, serving plug-ins.
kernova_add_test(test_program_connectors
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ConnectorServerProgramTest.cpp
  LIBS Qt6::Core
  TIMEOUT 240)
kernova_test_uses_program(test_program_connectors KERNOVA_PROGRAM kernova)

# The whole program finding a design application in a Wine prefix.
kernova_add_test(test_program_installed_hosts
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/InstalledHostsProgramTest.cpp
  LIBS kernova_db Qt6::Core
  TIMEOUT 240)
kernova_test_uses_program(test_program_installed_hosts KERNOVA_PROGRAM kernova)

# The design application in front, on a private X display of the test's own
# (its own main: the display must exist before the application object).
add_executable(test_foreground_host ${CMAKE_CURRENT_LIST_DIR}/ForegroundHostTest.cpp
               ${PROJECT_SOURCE_DIR}/tests/support/TestEnvironment.cpp ${PROJECT_SOURCE_DIR}/tests/support/PrivateDisplay.cpp)
target_compile_options(test_foreground_host PRIVATE ${KERNOVA_WARNINGS})
target_compile_definitions(test_foreground_host PRIVATE KERNOVA_FIXTURES_DEFAULT="${PROJECT_SOURCE_DIR}/tests/fixtures")
target_include_directories(test_foreground_host PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(test_foreground_host PRIVATE kernova_connectors GTest::gtest Qt6::Gui Qt6::Test PkgConfig::XCB)
add_test(NAME test_foreground_host COMMAND test_foreground_host)
set_tests_properties(test_foreground_host PROPERTIES TIMEOUT 120)

# The real program on the display: applying a font from the card's menu in
# a test plug-in's application, and the missing fonts view in both themes.
kernova_add_test(test_connector_views_program
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ConnectorViewsProgramTest.cpp
  LIBS kernova_connectors kernova_db kernova_fontfile Qt6::Core Qt6::Gui Qt6::Test
  TIMEOUT 300)
kernova_test_uses_path(test_connector_views_program KERNOVA_SCREENSHOT_DIR "${CMAKE_BINARY_DIR}/screenshots")
kernova_test_uses_program(test_connector_views_program KERNOVA_PROGRAM kernova)
kernova_test_uses_program(test_connector_views_program KERNOVA_SCREEN_GRAB catalog_screen_grab)

# The Affinity and Drawvane control clients against loopback servers.
kernova_add_test(test_control_clients
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/AffinityMCPClientTest.cpp ${CMAKE_CURRENT_LIST_DIR}/DrawvaneMCPClientTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/ControlClientsControllerTest.cpp ${CMAKE_CURRENT_LIST_DIR}/ControlTestServers.cpp
          ${PROJECT_SOURCE_DIR}/tests/google/LoopbackServer.cpp
  LIBS kernova_connectors kernova_google Qt6::Network Qt6::Test)
kernova_test_uses_path(test_control_clients KERNOVA_GOOGLE_TLS_DIR "${PROJECT_SOURCE_DIR}/tests/google/tls")

# The real program on the display with stand-ins for Drawvane and Affinity.
kernova_add_test(test_control_clients_program
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ControlClientsProgramTest.cpp ${CMAKE_CURRENT_LIST_DIR}/ControlTestServers.cpp
  LIBS kernova_connectors kernova_db kernova_fontfile Qt6::Core Qt6::Gui Qt6::Network Qt6::Test
  TIMEOUT 300)
kernova_test_uses_path(test_control_clients_program KERNOVA_SCREENSHOT_DIR "${CMAKE_BINARY_DIR}/screenshots")
kernova_test_uses_program(test_control_clients_program KERNOVA_PROGRAM kernova)
kernova_test_uses_program(test_control_clients_program KERNOVA_SCREEN_GRAB catalog_screen_grab)
# The stand-ins listen on the fixed ports 6767 and 7979, where any program
# started meanwhile would connect and show more menu entries, and would log an
# error when the stand-ins go away: the test that runs them runs alone.
set_tests_properties(test_control_clients_program test_connector_views_program test_program_connectors
                     test_program_installed_hosts PROPERTIES RESOURCE_LOCK kernova_control_ports)
set_tests_properties(test_control_clients_program PROPERTIES RUN_SERIAL TRUE)

# Connector packages from a loopback download server (signed with a key the
# test makes) and from local folders, zip packages under the archive checks.
kernova_add_test(test_connector_install
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ConnectorDownloadTest.cpp ${PROJECT_SOURCE_DIR}/tests/google/LoopbackServer.cpp
  LIBS kernova_connectors kernova_google Qt6::Network Qt6::Test OpenSSL::Crypto PkgConfig::LIBARCHIVE)
kernova_test_uses_path(test_connector_install KERNOVA_GOOGLE_TLS_DIR "${PROJECT_SOURCE_DIR}/tests/google/tls")

# The real program's Host Connectors tab: a local package installed into a
# prefix's Illustrator, the bridge restarted, pictures in both themes.
kernova_add_test(test_connector_settings_program
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ConnectorSettingsProgramTest.cpp
  LIBS Qt6::Core Qt6::Gui Qt6::Test
  TIMEOUT 300)
kernova_test_uses_path(test_connector_settings_program KERNOVA_SCREENSHOT_DIR "${CMAKE_BINARY_DIR}/screenshots")
kernova_test_uses_path(test_connector_settings_program KERNOVA_CONNECTOR_PACKAGES "${PROJECT_SOURCE_DIR}/Connectors")
kernova_test_uses_program(test_connector_settings_program KERNOVA_PROGRAM kernova)
kernova_test_uses_program(test_connector_settings_program KERNOVA_SCREEN_GRAB catalog_screen_grab)
