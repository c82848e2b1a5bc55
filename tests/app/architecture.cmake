# The shape of the tree, read from the sources: which folder includes which,
# and that services are built by the composition root and passed in.
kernova_add_test(test_architecture
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/IncludeLayersTest.cpp ${CMAKE_CURRENT_LIST_DIR}/ServiceInstancesTest.cpp)
