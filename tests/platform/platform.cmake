kernova_add_test(test_platform
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/PathKeyTest.cpp ${CMAKE_CURRENT_LIST_DIR}/DataPathsTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/LoggerTest.cpp ${CMAKE_CURRENT_LIST_DIR}/PseudoFileSystemsTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/InterfaceRendererTest.cpp ${CMAKE_CURRENT_LIST_DIR}/FreedMemoryTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/WordingTest.cpp ${CMAKE_CURRENT_LIST_DIR}/AsciiTextTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/DescriptorWritesTest.cpp
  LIBS kernova_platform)
