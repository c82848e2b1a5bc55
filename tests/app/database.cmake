# The real program with a data folder it cannot use or a damaged catalogue.
kernova_add_test(test_program_database
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/DatabaseStartupTest.cpp
  LIBS Qt6::Core
  TIMEOUT 120)
target_compile_definitions(test_program_database PRIVATE KERNOVA_PROGRAM="$<TARGET_FILE:kernova>")
add_dependencies(test_program_database kernova)
