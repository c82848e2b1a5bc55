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

# kernova_test_batches(<target> <out-var> <sources>...)
# Test files share most of their headers (GoogleTest, Qt): compiled a few at
# a time, those headers are parsed once per batch instead of once per file.
# Each batch is a file in the build folder that includes its members by their
# path in the source tree (found through the source root on the include
# path), so its text is the same in every clone and the compiler cache hits
# across clones. Files outside the source tree are compiled on their own.
function(kernova_test_batches target out)
  set(result)
  set(batch)
  set(members)
  set(index 0)
  foreach(src IN LISTS ARGN)
    get_filename_component(abs "${src}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    file(RELATIVE_PATH rel "${PROJECT_SOURCE_DIR}" "${abs}")
    if(abs MATCHES "\\.cpp$" AND NOT rel MATCHES "^\\.\\.")
      string(APPEND batch "#include \"${rel}\"\n")
      list(APPEND members "${abs}")
      list(LENGTH members count)
      if(count EQUAL 6)
        kernova_write_test_batch(${target} ${index} "${batch}" file)
        list(APPEND result ${file})
        math(EXPR index "${index} + 1")
        set(batch)
        set(members)
      endif()
    else()
      list(APPEND result ${src})
    endif()
  endforeach()
  if(batch)
    kernova_write_test_batch(${target} ${index} "${batch}" file)
    list(APPEND result ${file})
  endif()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# Writes one batch only when its text changed, so a new configure run does
# not recompile it.
function(kernova_write_test_batch target index text out)
  set(file "${CMAKE_CURRENT_BINARY_DIR}/batches/${target}_${index}.cpp")
  file(CONFIGURE OUTPUT "${file}" CONTENT "// Generated: test files compiled together.\n${text}" @ONLY)
  set(${out} "${file}" PARENT_SCOPE)
endfunction()

# kernova_add_test(<name> SOURCES ... [LIBS ...] [TIMEOUT seconds])
# A GoogleTest executable run by CTest. It links kernova_test_main, whose
# main() points HOME and the XDG folders at a private temporary folder.
function(kernova_add_test name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  kernova_test_batches(${name} sources ${ARG_SOURCES})
  add_executable(${name} ${sources})
  target_compile_options(${name} PRIVATE ${KERNOVA_WARNINGS})
  target_link_libraries(${name} PRIVATE kernova_test_main ${ARG_LIBS})
  # A file included into a batch counts as a header to GCC, which then warns
  # about every test fixture kept in an anonymous namespace.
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
  target_include_directories(bench_${name} PRIVATE ${PROJECT_SOURCE_DIR})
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

# kernova_test_uses_path(<test> <variable> <path>)
# A folder or file the test reads or writes, handed over like a program's
# path (see above): through the environment, so the test's files compile to
# the same objects in every clone.
function(kernova_test_uses_path test variable path)
  target_compile_definitions(${test} PRIVATE
    "${variable}=(::getenv(\"${variable}\") ? ::getenv(\"${variable}\") : \"\")")
  set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT "${variable}=${path}")
endfunction()

# kernova_add_fuzz(<name> SOURCES ... [LIBS ...] SEEDS <file or folder>...
#                  [DICT <file>] [MAX_LEN <bytes>] [ENV NAME=value...])
# One fuzz entry point (LLVMFuzzerTestOneInput), declared once. The same
# sources and libraries build two programs:
# - replay_<name>: the entry point under AddressSanitizer and
#   UndefinedBehaviorSanitizer with the library's assertions, fed every seed
#   by CTest (fuzz_replay_<name>), so an input that once failed is run on
#   every test run, and a dependency missing from the lists breaks the
#   normal build;
# - with KERNOVA_FUZZ (clang), fuzz_<name>: the libFuzzer program, which
#   tests/fuzz/run.sh <name> builds and runs from the seeds, with DICT,
#   MAX_LEN and ENV as given here.
set(kernova_fuzz_checks -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
function(kernova_add_fuzz name)
  cmake_parse_arguments(ARG "" "DICT;MAX_LEN" "SOURCES;LIBS;SEEDS;ENV" ${ARGN})
  if(NOT ARG_SEEDS)
    message(FATAL_ERROR "fuzz entry point ${name} has no seeds")
  endif()
  set(programs replay_${name})
  if(KERNOVA_FUZZ)
    list(APPEND programs fuzz_${name})
  endif()
  foreach(program IN LISTS programs)
    add_executable(${program} ${ARG_SOURCES})
    target_include_directories(${program} PRIVATE ${PROJECT_SOURCE_DIR})
    target_compile_options(${program} PRIVATE ${KERNOVA_WARNINGS} ${kernova_fuzz_checks})
    target_compile_definitions(${program} PRIVATE _GLIBCXX_ASSERTIONS)
    target_link_options(${program} PRIVATE ${kernova_fuzz_checks})
    target_link_libraries(${program} PRIVATE ${ARG_LIBS})
    set_target_properties(${program} PROPERTIES AUTOMOC OFF)
  endforeach()
  target_link_libraries(replay_${name} PRIVATE kernova_replay_main)
  if(KERNOVA_FUZZ)
    target_compile_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
  endif()
  # The entry points may write scratch files; keep them and any log out of home.
  set(home ${CMAKE_CURRENT_BINARY_DIR}/fuzz-home)
  set(env "HOME=${home};XDG_DATA_HOME=${home}/data;XDG_CONFIG_HOME=${home}/config;XDG_CACHE_HOME=${home}/cache;XDG_STATE_HOME=${home}/state;TMPDIR=${CMAKE_CURRENT_BINARY_DIR}")
  foreach(e IN LISTS ARG_ENV)
    string(APPEND env ";${e}")
  endforeach()
  add_test(NAME fuzz_replay_${name} COMMAND replay_${name} ${ARG_SEEDS})
  set_tests_properties(fuzz_replay_${name} PROPERTIES TIMEOUT 300 ENVIRONMENT "${env}")
  # What tests/fuzz/run.sh needs to run fuzz_<name>, as shell assignments.
  if(NOT ARG_MAX_LEN)
    set(ARG_MAX_LEN 65536)
  endif()
  set(run "program='$<TARGET_FILE_DIR:replay_${name}>/fuzz_${name}'\nmax_len=${ARG_MAX_LEN}\ndict='${ARG_DICT}'\nseeds=(")
  foreach(s IN LISTS ARG_SEEDS)
    string(APPEND run " '${s}'")
  endforeach()
  string(APPEND run " )\nenvironment=(")
  foreach(e IN LISTS ARG_ENV)
    string(APPEND run " '${e}'")
  endforeach()
  string(APPEND run " )\n")
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/fuzz-targets/${name}.sh CONTENT "${run}")
endfunction()
