# Tests of the glyph browser and font details engines.
kernova_add_test(test_catalog_details
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/detailsGlyphGroupsTest.cpp ${CMAKE_CURRENT_LIST_DIR}/detailsLigatureTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/detailsEmojiTest.cpp ${CMAKE_CURRENT_LIST_DIR}/detailsGlyphCatalogTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/detailsFontDetailsTest.cpp ${CMAKE_CURRENT_LIST_DIR}/detailsFilesTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/detailsStyleOrderTest.cpp
  LIBS kernova_catalog_details Qt6::Concurrent)
# The program's emoji database, as the program carries it.
qt_add_resources(test_catalog_details "details_data" PREFIX "/Data" BASE ${PROJECT_SOURCE_DIR}/Data
  FILES ${PROJECT_SOURCE_DIR}/Data/emoji_universal_database.json)
kernova_test_uses_path(test_catalog_details KERNOVA_DATA_DIR "${PROJECT_SOURCE_DIR}/Data")
# Specimens shaped with a requested feature list.
kernova_add_test(test_catalog_details_raster
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/detailsFeatureRasterTest.cpp
  LIBS kernova_render)
# The family detail view over real fonts, with the real model and provider.
kernova_add_test(test_catalog_details_view
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/detailsViewTest.cpp
  LIBS kernova_catalog kernova_fontfile kernova_render kernova_qml kernova_app Qt6::Quick Qt6::Qml Qt6::Test
  TIMEOUT 240)
kernova_test_uses_path(test_catalog_details_view KERNOVA_SCREENSHOT_DIR "${CMAKE_BINARY_DIR}/screenshots")
set_property(TEST test_catalog_details_view APPEND PROPERTY ENVIRONMENT "QT_QUICK_BACKEND=software")
kernova_test_uses_program(test_catalog_details_view KERNOVA_PROGRAM kernova)
# The program opened on a family's details by its command-line switches.
kernova_add_test(test_catalog_details_program
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/detailsProgramTest.cpp
  LIBS kernova_db kernova_fontfile Qt6::Core Qt6::Gui
  TIMEOUT 240)
kernova_test_uses_path(test_catalog_details_program KERNOVA_SCREENSHOT_DIR "${CMAKE_BINARY_DIR}/screenshots")
kernova_test_uses_program(test_catalog_details_program KERNOVA_PROGRAM kernova)
kernova_test_uses_program(test_catalog_details_program KERNOVA_SCREEN_GRAB catalog_screen_grab)
