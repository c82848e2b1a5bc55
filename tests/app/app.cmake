kernova_add_test(test_app
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/CommandLineTest.cpp ${CMAKE_CURRENT_LIST_DIR}/ThemeTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/QtMessageRoutingTest.cpp
  LIBS kernova_app)
