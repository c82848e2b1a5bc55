# Tests of the protected system fonts.
kernova_add_test(test_library_protection
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/protectionTest.cpp
  LIBS kernova_library)
