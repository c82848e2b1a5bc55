# The real program with a data folder it cannot use or a damaged catalogue.
kernova_add_test(test_program_database
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/DatabaseStartupTest.cpp
  LIBS Qt6::Core
  TIMEOUT 120)
kernova_test_uses_program(test_program_database KERNOVA_PROGRAM kernova)
