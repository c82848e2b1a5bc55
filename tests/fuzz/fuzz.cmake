# Fuzz targets. Every entry point is linked with a replay main into an
# ordinary program, and CTest feeds it its committed seeds, so an input that
# once crashed keeps being run. The replay programs compile the code they test
# with AddressSanitizer, UndefinedBehaviorSanitizer and the library's own
# assertions, so an out-of-bounds read shows up there as well. With KERNOVA_FUZZ (clang) each entry point is
# also built as a libFuzzer program, fuzz_<name>, with the libraries it tests
# instrumented for coverage:
#
#   cmake -S . -B build-fuzz -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DKERNOVA_FUZZ=ON
#   cmake --build build-fuzz --target fuzz_parser
#   build-fuzz/tests/fuzz_parser -dict=tests/fuzz/sfnt.dict corpus tests/fuzz/parser/seeds

# kernova_add_fuzz(<name> SOURCES ... LIBS ... SEEDS <folder> ...)
set(kernova_replay_checks -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)

# The sources under test, compiled once with the checks for all replays.
file(GLOB kernova_fontfile_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/fontfile/*.cpp)
add_library(kernova_replay_checked OBJECT ${kernova_fontfile_sources} ${PROJECT_SOURCE_DIR}/db/FontDocument.cpp)
target_include_directories(kernova_replay_checked PRIVATE ${PROJECT_SOURCE_DIR})
target_compile_options(kernova_replay_checked PRIVATE ${KERNOVA_WARNINGS} ${kernova_replay_checks})
target_compile_definitions(kernova_replay_checked PRIVATE _GLIBCXX_ASSERTIONS)
target_link_libraries(kernova_replay_checked PRIVATE nlohmann_json::nlohmann_json)

# The replay main, compiled once for every replay program.
add_library(kernova_replay_main OBJECT ${CMAKE_CURRENT_LIST_DIR}/ReplayMain.cpp)
target_compile_options(kernova_replay_main PRIVATE ${KERNOVA_WARNINGS} ${kernova_replay_checks})
target_compile_definitions(kernova_replay_main PRIVATE _GLIBCXX_ASSERTIONS)

function(kernova_add_fuzz name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;SEEDS" ${ARGN})
  add_executable(replay_${name} ${ARG_SOURCES} $<TARGET_OBJECTS:kernova_replay_main>
                 $<TARGET_OBJECTS:kernova_replay_checked>)
  target_compile_options(replay_${name} PRIVATE ${KERNOVA_WARNINGS} ${kernova_replay_checks})
  target_compile_definitions(replay_${name} PRIVATE _GLIBCXX_ASSERTIONS)
  target_link_options(replay_${name} PRIVATE ${kernova_replay_checks})
  # The font parser unwraps web fonts (zlib, libwoff2).
  target_link_libraries(replay_${name} PRIVATE nlohmann_json::nlohmann_json ZLIB::ZLIB PkgConfig::WOFF2DEC)
  target_include_directories(replay_${name} PRIVATE ${PROJECT_SOURCE_DIR})
  add_test(NAME fuzz_replay_${name} COMMAND replay_${name} ${ARG_SEEDS})
  # The entry points may write scratch files; keep them and any log out of home.
  set_tests_properties(fuzz_replay_${name} PROPERTIES TIMEOUT 300
    ENVIRONMENT "HOME=${CMAKE_CURRENT_BINARY_DIR}/fuzz-home;XDG_DATA_HOME=${CMAKE_CURRENT_BINARY_DIR}/fuzz-home/data;XDG_CONFIG_HOME=${CMAKE_CURRENT_BINARY_DIR}/fuzz-home/config;TMPDIR=${CMAKE_CURRENT_BINARY_DIR}")
  if(KERNOVA_FUZZ)
    add_executable(fuzz_${name} ${ARG_SOURCES})
    target_link_libraries(fuzz_${name} PRIVATE ${ARG_LIBS})
    target_include_directories(fuzz_${name} PRIVATE ${PROJECT_SOURCE_DIR})
    target_compile_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
  endif()
endfunction()

if(KERNOVA_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "KERNOVA_FUZZ needs clang (libFuzzer)")
  endif()
  # Coverage for the code under test; the sanitizers come with KERNOVA_FUZZ
  # from the top-level options.
  foreach(lib kernova_fontfile kernova_db)
    target_compile_options(${lib} PRIVATE -fsanitize=fuzzer-no-link)
  endforeach()
endif()

set(fuzz_dir ${CMAKE_CURRENT_LIST_DIR})
kernova_add_fuzz(parser
  SOURCES ${fuzz_dir}/ParserFuzzer.cpp ${fuzz_dir}/NullLogger.cpp
  LIBS kernova_fontfile kernova_platform
  SEEDS ${fuzz_dir}/sfnt-seeds)
kernova_add_fuzz(inspector
  SOURCES ${fuzz_dir}/fuzz_inspector.cpp ${fuzz_dir}/NullLogger.cpp
  LIBS kernova_fontfile kernova_platform
  SEEDS ${fuzz_dir}/sfnt-seeds)
kernova_add_fuzz(font_document
  SOURCES ${fuzz_dir}/fuzz_font_document.cpp ${fuzz_dir}/NullLogger.cpp
  LIBS kernova_db
  SEEDS ${fuzz_dir}/document/seeds)
kernova_add_fuzz(list_row_fields
  SOURCES ${fuzz_dir}/fuzz_list_row_fields.cpp ${fuzz_dir}/NullLogger.cpp ${PROJECT_SOURCE_DIR}/db/ListRowFields.cpp
  LIBS SQLite::SQLite3
  SEEDS ${fuzz_dir}/list-row-seeds)
target_link_libraries(replay_list_row_fields PRIVATE SQLite::SQLite3)
