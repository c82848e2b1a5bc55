kernova_add_test(test_app
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/CommandLineTest.cpp ${CMAKE_CURRENT_LIST_DIR}/ThemeTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/QtMessageRoutingTest.cpp ${CMAKE_CURRENT_LIST_DIR}/StagedStartupTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/MainWindowChromeTest.cpp ${CMAKE_CURRENT_LIST_DIR}/SplashScreenTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/ThemeChoiceTest.cpp ${CMAKE_CURRENT_LIST_DIR}/SettingsFilesTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/ForwardedStartNoteTest.cpp ${CMAKE_CURRENT_LIST_DIR}/SpecimenRulesForViewsTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/WindowSystemCheckTest.cpp
  LIBS kernova_app kernova_qml)
# The command-line help is checked on the program itself.
kernova_test_uses_program(test_app KERNOVA_PROGRAM kernova)

# The whole program as a child process.
kernova_add_test(test_program
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ProgramProcessTest.cpp
  LIBS Qt6::Core
  TIMEOUT 240)
kernova_test_uses_program(test_program KERNOVA_PROGRAM kernova)
# Its stand-ins listen on the design applications' fixed control ports.
set_tests_properties(test_program PROPERTIES RESOURCE_LOCK kernova_control_ports)

# The whole program against hostile state files.
kernova_add_test(test_program_hostile_state
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/HostileStateProgramTest.cpp
  LIBS Qt6::Core Qt6::Network
  TIMEOUT 300)
kernova_test_uses_program(test_program_hostile_state KERNOVA_PROGRAM kernova)

# The whole program on the test's X display, its window acted on through xcb.
find_path(KERNOVA_XCB_INCLUDE xcb/xcb.h)
find_library(KERNOVA_XCB_LIBRARY xcb)
if(KERNOVA_XCB_INCLUDE AND KERNOVA_XCB_LIBRARY)
  kernova_add_test(test_program_window
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/ProgramWindowTest.cpp
    LIBS Qt6::Core ${KERNOVA_XCB_LIBRARY}
    TIMEOUT 240)
  target_include_directories(test_program_window PRIVATE ${KERNOVA_XCB_INCLUDE})
  kernova_test_uses_program(test_program_window KERNOVA_PROGRAM kernova)
else()
  message(WARNING "xcb headers not found (libxcb1-dev): the program window tests are not built")
endif()
