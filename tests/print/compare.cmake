# Compare Studio's controller.
kernova_add_test(test_compare
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/CompareControllerTest.cpp
  LIBS kernova_print kernova_connectors Qt6::Test nlohmann_json::nlohmann_json)
