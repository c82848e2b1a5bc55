add_executable(kernova_atomic_write_child ${CMAKE_CURRENT_LIST_DIR}/AtomicWriteChild.cpp)
target_link_libraries(kernova_atomic_write_child PRIVATE kernova_platform)

kernova_add_test(test_platform_activation
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ActivationPlatformTest.cpp ${CMAKE_CURRENT_LIST_DIR}/StateFileReadTest.cpp
  LIBS kernova_platform)
target_compile_definitions(test_platform_activation PRIVATE
  KERNOVA_ATOMIC_WRITE_CHILD="$<TARGET_FILE:kernova_atomic_write_child>")
add_dependencies(test_platform_activation kernova_atomic_write_child)
