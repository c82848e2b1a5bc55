# The nice value of the calling thread, the platform's thread priority.
kernova_add_test(test_platform_thread_priority
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ThreadPriorityTest.cpp
  LIBS kernova_platform)
