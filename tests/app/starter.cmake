# A program started by a test ends when the test is killed.
kernova_add_test(test_program_ends_with_starter
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/StarterEndTest.cpp
  LIBS Qt6::Core
  TIMEOUT 300)
kernova_test_uses_program(test_program_ends_with_starter KERNOVA_PROGRAM kernova)
