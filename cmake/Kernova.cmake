# Helpers shared by every folder's CMakeLists.txt.

set(KERNOVA_WARNINGS -Wall -Wextra -Wno-unused-parameter)

# Precompiled headers: the heavy, stable headers nearly every file of a
# target includes. Each target builds its own (the flags differ between
# targets); the compiler cache keeps them across clones.
set(KERNOVA_PCH_BASE
  <algorithm> <atomic> <chrono> <cstdint> <filesystem> <fstream> <functional> <map> <memory>
  <mutex> <optional> <set> <sstream> <string> <thread> <unordered_map> <vector>
  <nlohmann/json.hpp>)
set(KERNOVA_PCH_QT
  <QtCore/QObject> <QtCore/QString> <QtCore/QStringList> <QtCore/QVariant> <QtCore/QHash>
  <QtCore/QList> <QtCore/QMap> <QtCore/QDir> <QtCore/QFile> <QtCore/QFileInfo> <QtCore/QTimer>
  <QtCore/QThread> <QtCore/QElapsedTimer> <QtCore/QCoreApplication>)
set(KERNOVA_PCH_QUICK
  <QtGui/QGuiApplication> <QtGui/QImage> <QtQml/QQmlApplicationEngine> <QtQml/QQmlContext>
  <QtQuick/QQuickWindow>)
set(KERNOVA_PCH_TEST <gtest/gtest.h>)

# kernova_use_pch(<target> <libs...>): the base set; the Qt set unless the
# target is plain C++ (the platform layer, the parser and the database, where Qt's keyword
# macros such as `slots` must not appear); the Qt Quick set when the target
# links Qt Quick or QML.
function(kernova_use_pch target)
  set(headers ${KERNOVA_PCH_BASE})
  set(uses_qt FALSE)
  foreach(lib IN LISTS ARGN)
    if(lib MATCHES "^Qt6::" OR (lib MATCHES "^kernova_" AND NOT lib MATCHES "^kernova_(platform|fontfile|db)$"))
      set(uses_qt TRUE)
    endif()
  endforeach()
  if(uses_qt)
    list(APPEND headers ${KERNOVA_PCH_QT})
  endif()
  if("Qt6::Quick" IN_LIST ARGN OR "Qt6::Qml" IN_LIST ARGN OR "kernova_app" IN_LIST ARGN)
    list(APPEND headers ${KERNOVA_PCH_QUICK})
  endif()
  target_precompile_headers(${target} PRIVATE ${headers})
endfunction()

# kernova_add_library(<name> SOURCES ... [LIBS ...])
# One static library per subsystem folder; its folder is the include root
# (headers are included as "fontfile/FontInfo.h").
function(kernova_add_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_compile_options(${name} PRIVATE ${KERNOVA_WARNINGS})
  target_link_libraries(${name} PUBLIC ${ARG_LIBS})
  kernova_use_pch(${name} ${ARG_LIBS})
endfunction()

# kernova_add_test(<name> SOURCES ... [LIBS ...] [TIMEOUT seconds])
# A GoogleTest executable run by CTest. It links kernova_test_main, whose
# main() points HOME and the XDG folders at a private temporary folder.
function(kernova_add_test name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${KERNOVA_WARNINGS})
  target_link_libraries(${name} PRIVATE kernova_test_main ${ARG_LIBS})
  kernova_use_pch(${name} ${ARG_LIBS})
  target_precompile_headers(${name} PRIVATE ${KERNOVA_PCH_TEST})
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
  kernova_use_pch(bench_${name} ${ARG_LIBS})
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
