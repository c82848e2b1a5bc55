# Tests of the catalogue's watched folders and of the program filling its
# catalogue from the disk by itself.
kernova_add_test(test_catalog_folders
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/FoldersModelTest.cpp
  LIBS kernova_catalog kernova_library kernova_fontfile Qt6::Qml Qt6::Test
  TIMEOUT 240)
# The log lines the tests read are written at the information level.
set_property(TEST test_catalog_folders APPEND PROPERTY ENVIRONMENT "KERNOVA_DEBUG=1")

# The whole program over an empty data folder, as a child process.
kernova_add_test(test_catalog_folders_program
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/FoldersProgramTest.cpp
  LIBS kernova_catalog Qt6::Core Qt6::Gui
  TIMEOUT 240)
kernova_test_uses_path(test_catalog_folders_program KERNOVA_SCREENSHOT_DIR "${CMAKE_BINARY_DIR}/screenshots")
kernova_test_uses_program(test_catalog_folders_program KERNOVA_PROGRAM kernova)
kernova_test_uses_program(test_catalog_folders_program KERNOVA_SCREEN_GRAB catalog_screen_grab)
