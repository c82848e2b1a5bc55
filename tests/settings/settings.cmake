# The settings controller and its store, the theme library and the desktop
# helpers.
kernova_add_test(test_settings
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/SettingsStoreTest.cpp ${CMAKE_CURRENT_LIST_DIR}/ThemeLibraryTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/DesktopHelpersTest.cpp ${CMAKE_CURRENT_LIST_DIR}/SettingsTestSupport.cpp
  LIBS kernova_settings Qt6::Network Qt6::Quick Qt6::Test)
