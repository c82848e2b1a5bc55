# How the platform schedules a thread: the calling thread's nice value (its
# priority) and the processors it may run on.
kernova_add_test(test_platform_thread_priority
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ThreadPriorityTest.cpp ${CMAKE_CURRENT_LIST_DIR}/UsableProcessorsTest.cpp
  LIBS kernova_platform)
