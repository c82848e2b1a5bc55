# The shell's operating-system services: instance lock, crash reports, hang
# watchdog.
add_executable(crash_child ${CMAKE_CURRENT_LIST_DIR}/CrashChild.cpp)
target_link_libraries(crash_child PRIVATE kernova_platform)
# Frames of the crash child are named after its file, so keep symbols dynamic.
target_link_options(crash_child PRIVATE -rdynamic)

kernova_add_test(test_shell_platform
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/SingleInstanceGuardTest.cpp ${CMAKE_CURRENT_LIST_DIR}/CrashReporterTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/HangWatchdogTest.cpp
  LIBS kernova_platform Qt6::Network)
kernova_test_uses_program(test_shell_platform KERNOVA_CRASH_CHILD crash_child)
