# Tests of the catalogue model.
kernova_add_test(test_catalog
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/RowRecordsTest.cpp ${CMAKE_CURRENT_LIST_DIR}/ModelRolesTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/ModelLoadTest.cpp ${CMAKE_CURRENT_LIST_DIR}/HydrationTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/CountsAndProgressTest.cpp ${CMAKE_CURRENT_LIST_DIR}/SideLoadsTest.cpp
  LIBS kernova_catalog Qt6::Test)

# The list of families in a window, over a catalogue of real fonts.
kernova_add_test(test_catalog_view
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/CatalogViewTest.cpp
  LIBS kernova_catalog kernova_fontfile kernova_qml Qt6::Quick Qt6::Qml Qt6::Test)
target_compile_definitions(test_catalog_view PRIVATE KERNOVA_SCREENSHOT_DIR="${CMAKE_BINARY_DIR}/screenshots")
set_property(TEST test_catalog_view APPEND PROPERTY ENVIRONMENT "QT_QUICK_BACKEND=software")

# The whole program over a catalogue of real fonts, as a child process.
add_executable(catalog_screen_grab ${CMAKE_CURRENT_LIST_DIR}/ScreenGrabMain.cpp)
target_link_libraries(catalog_screen_grab PRIVATE Qt6::Gui)
kernova_add_test(test_catalog_program
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/CatalogProgramTest.cpp
  LIBS kernova_db kernova_fontfile Qt6::Core Qt6::Gui
  TIMEOUT 240)
target_compile_definitions(test_catalog_program PRIVATE KERNOVA_PROGRAM="$<TARGET_FILE:kernova>"
  KERNOVA_SCREEN_GRAB="$<TARGET_FILE:catalog_screen_grab>" KERNOVA_SCREENSHOT_DIR="${CMAKE_BINARY_DIR}/screenshots")
add_dependencies(test_catalog_program kernova catalog_screen_grab)
