# Tests of the catalogue model.
kernova_add_test(test_catalog
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/RowRecordsTest.cpp ${CMAKE_CURRENT_LIST_DIR}/ModelRolesTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/ModelLoadTest.cpp ${CMAKE_CURRENT_LIST_DIR}/HydrationTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/CountsAndProgressTest.cpp ${CMAKE_CURRENT_LIST_DIR}/SideLoadsTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/ShownRowsTest.cpp ${CMAKE_CURRENT_LIST_DIR}/RowStoreTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/SelectionTest.cpp ${CMAKE_CURRENT_LIST_DIR}/OrganisationListsTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/ActivationBatchTest.cpp ${CMAKE_CURRENT_LIST_DIR}/GoogleRowsTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/ActivationDecisionsTest.cpp ${CMAKE_CURRENT_LIST_DIR}/SystemFontsPartTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/FileTagsTest.cpp
  LIBS kernova_catalog Qt6::Test)

# The list of families in a window, over a catalogue of real fonts.
kernova_add_test(test_catalog_view
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/CatalogViewTest.cpp
  LIBS kernova_catalog kernova_fontfile kernova_qml kernova_app Qt6::Quick Qt6::Qml Qt6::Test)
kernova_test_uses_path(test_catalog_view KERNOVA_SCREENSHOT_DIR "${CMAKE_BINARY_DIR}/screenshots")
set_property(TEST test_catalog_view APPEND PROPERTY ENVIRONMENT "QT_QUICK_BACKEND=software")

# The whole program over a catalogue of real fonts, as a child process.
add_executable(catalog_screen_grab ${CMAKE_CURRENT_LIST_DIR}/ScreenGrabMain.cpp)
target_link_libraries(catalog_screen_grab PRIVATE Qt6::Gui)
kernova_add_test(test_catalog_program
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/CatalogProgramTest.cpp
  LIBS kernova_db kernova_fontfile Qt6::Core Qt6::Gui
  TIMEOUT 240)
kernova_test_uses_path(test_catalog_program KERNOVA_SCREENSHOT_DIR "${CMAKE_BINARY_DIR}/screenshots")
kernova_test_uses_program(test_catalog_program KERNOVA_PROGRAM kernova)
kernova_test_uses_program(test_catalog_program KERNOVA_SCREEN_GRAB catalog_screen_grab)
