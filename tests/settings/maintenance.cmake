# Database snapshots and the download cache files, without Qt Quick.
kernova_add_test(test_settings_snapshots
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/SnapshotStoreTest.cpp
  LIBS kernova_settings kernova_db SQLite::SQLite3)

# The maintenance actions of the settings controller over a private database.
kernova_add_test(test_settings_maintenance
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/MaintenanceActionsTest.cpp ${CMAKE_CURRENT_LIST_DIR}/SettingsTestSupport.cpp
  LIBS kernova_settings kernova_db Qt6::Network Qt6::Quick Qt6::Test)
