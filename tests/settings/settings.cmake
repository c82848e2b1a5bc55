# The settings controller and its store, the theme library and the desktop
# helpers.
kernova_add_test(test_settings
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/SettingsStoreTest.cpp ${CMAKE_CURRENT_LIST_DIR}/ThemeLibraryTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/DesktopHelpersTest.cpp ${CMAKE_CURRENT_LIST_DIR}/SettingsPartsTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/SettingsTestSupport.cpp
  LIBS kernova_settings Qt6::Network Qt6::Quick Qt6::Test)

# The real program over a store with every key set.
kernova_add_test(test_program_settings
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ProgramSettingsTest.cpp
  LIBS Qt6::Core
  TIMEOUT 120)
kernova_test_uses_program(test_program_settings KERNOVA_PROGRAM kernova)
