# Portable library backups: the document and its container, font references
# and their resolution, snapshots, restore and merge.
kernova_add_test(test_backup
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/BackupTestSupport.cpp ${CMAKE_CURRENT_LIST_DIR}/BackupFormatTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/FontReferenceTest.cpp ${CMAKE_CURRENT_LIST_DIR}/FontResolutionTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/BackupRestoreTest.cpp ${CMAKE_CURRENT_LIST_DIR}/BackupRoundTripTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/BackupCompareTest.cpp ${CMAKE_CURRENT_LIST_DIR}/CloudServiceTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/CloudRepliesTest.cpp ${CMAKE_CURRENT_LIST_DIR}/CloudRequestsTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/CloudTransferFolderTest.cpp
  LIBS kernova_backup Qt6::Core Qt6::Network Qt6::Test)

# The settings controller's backup actions over a private library.
kernova_add_test(test_backup_actions
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/BackupTestSupport.cpp ${CMAKE_CURRENT_LIST_DIR}/BackupActionsTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/ReportViewScreenshotTest.cpp
          ${PROJECT_SOURCE_DIR}/tests/settings/SettingsTestSupport.cpp
  LIBS kernova_backup kernova_settings kernova_app kernova_qml Qt6::Network Qt6::Quick Qt6::Qml Qt6::Test)
target_compile_definitions(test_backup_actions PRIVATE KERNOVA_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
                           KERNOVA_BINARY_DIR="${CMAKE_BINARY_DIR}")
