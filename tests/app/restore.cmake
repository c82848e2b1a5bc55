# The start-up restore across restarts of the real program.
kernova_add_test(test_program_restore
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/RestoreAcrossRestartsTest.cpp
  LIBS kernova_activation Qt6::Core
  TIMEOUT 120)
kernova_test_uses_program(test_program_restore KERNOVA_PROGRAM kernova)
