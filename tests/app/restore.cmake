# The start-up restore across restarts of the real program.
kernova_add_test(test_program_restore
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/RestoreAcrossRestartsTest.cpp
  LIBS kernova_activation Qt6::Core
  TIMEOUT 120)
target_compile_definitions(test_program_restore PRIVATE KERNOVA_PROGRAM="$<TARGET_FILE:kernova>")
add_dependencies(test_program_restore kernova)
