# Database snapshots and the download cache files, without Qt Quick.
kernova_add_test(test_settings_snapshots
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/SnapshotStoreTest.cpp
  LIBS kernova_settings kernova_db SQLite::SQLite3)

# The maintenance actions of the settings controller over a private database.
kernova_add_test(test_settings_maintenance
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/MaintenanceActionsTest.cpp ${CMAKE_CURRENT_LIST_DIR}/SettingsTestSupport.cpp
  LIBS kernova_settings kernova_db Qt6::Network Qt6::Quick Qt6::Test)

# The real program on a display moves its library there and back.
kernova_add_test(test_settings_storage_move_program
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/StorageMoveProgramTest.cpp
  LIBS kernova_db SQLite::SQLite3 Qt6::Core Qt6::Gui Qt6::Test
  TIMEOUT 300)
kernova_test_uses_path(test_settings_storage_move_program KERNOVA_SCREENSHOT_DIR "${CMAKE_BINARY_DIR}/screenshots")
kernova_test_uses_program(test_settings_storage_move_program KERNOVA_PROGRAM kernova)
kernova_test_uses_program(test_settings_storage_move_program KERNOVA_SCREEN_GRAB catalog_screen_grab)
# It checks that the window never freezes while the library moves: other
# tests' load on the machine must not make that answer.
set_tests_properties(test_settings_storage_move_program PROPERTIES RUN_SERIAL TRUE)
