# Helpers shared by every folder's CMakeLists.txt.

set(KERNOVA_WARNINGS -Wall -Wextra -Wno-unused-parameter)

# kernova_add_library(<name> SOURCES ... [LIBS ...])
# One static library per subsystem folder; its folder is the include root
# (headers are included as "fontfile/FontInfo.h").
function(kernova_add_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_compile_options(${name} PRIVATE ${KERNOVA_WARNINGS})
  target_link_libraries(${name} PUBLIC ${ARG_LIBS})
endfunction()

# kernova_add_test(<name> SOURCES ... [LIBS ...] [TIMEOUT seconds])
# A GoogleTest executable run by CTest. It links kernova_test_main, whose
# main() points HOME and the XDG folders at a private temporary folder.
function(kernova_add_test name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${KERNOVA_WARNINGS})
  target_link_libraries(${name} PRIVATE kernova_test_main ${ARG_LIBS})
  # Test files share most of their headers (GoogleTest, Qt): compiled a few
  # at a time, those headers are parsed once per batch instead of per file.
  # A file included into a batch counts as a header to GCC, which then warns
  # about every test fixture kept in an anonymous namespace.
  set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 6)
  target_compile_options(${name} PRIVATE -Wno-subobject-linkage)
  add_test(NAME ${name} COMMAND ${name})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT ${ARG_TIMEOUT}
    ENVIRONMENT "KERNOVA_FIXTURES=${PROJECT_SOURCE_DIR}/tests/fixtures;QT_QPA_PLATFORM=offscreen")
endfunction()

# kernova_add_bench(<name> SOURCES ... [LIBS ...]) -> bench_<name>
function(kernova_add_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(bench_${name} ${ARG_SOURCES})
  target_compile_options(bench_${name} PRIVATE ${KERNOVA_WARNINGS})
  target_link_libraries(bench_${name} PRIVATE ${ARG_LIBS})
  add_dependencies(benchmarks bench_${name})
endfunction()

# kernova_test_uses_program(<test> <variable> <target>)
# The test runs the program built as <target>. Its path reaches the test in
# the environment variable <variable>, and the macro of the same name reads
# it there: a path compiled into the test would differ in every clone and
# make every file of the test miss the compiler cache.
function(kernova_test_uses_program test variable target)
  target_compile_definitions(${test} PRIVATE
    "${variable}=(::getenv(\"${variable}\") ? ::getenv(\"${variable}\") : \"\")")
  set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT "${variable}=$<TARGET_FILE:${target}>")
  add_dependencies(${test} ${target})
endfunction()
