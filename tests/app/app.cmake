kernova_add_test(test_app
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/CommandLineTest.cpp ${CMAKE_CURRENT_LIST_DIR}/ThemeTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/QtMessageRoutingTest.cpp ${CMAKE_CURRENT_LIST_DIR}/StagedStartupTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/MainWindowChromeTest.cpp ${CMAKE_CURRENT_LIST_DIR}/SplashScreenTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/ThemeChoiceTest.cpp
  LIBS kernova_app kernova_qml)

# The whole program as a child process.
kernova_add_test(test_program
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ProgramProcessTest.cpp
  LIBS Qt6::Core
  TIMEOUT 240)
target_compile_definitions(test_program PRIVATE KERNOVA_PROGRAM="$<TARGET_FILE:kernova>")
add_dependencies(test_program kernova)
