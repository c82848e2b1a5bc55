kernova_add_test(test_activation
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/FontActivatorTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/ActivationStateFilesTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/FontBroadcasterTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/FontActivationEndToEndTest.cpp
  LIBS kernova_activation)
