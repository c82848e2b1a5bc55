# The Google Fonts catalogue in the catalogue model, against a loopback server.
kernova_add_test(test_catalog_google
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/GoogleModelTest.cpp ${PROJECT_SOURCE_DIR}/tests/google/LoopbackServer.cpp
  LIBS kernova_catalog kernova_google Qt6::Network Qt6::Test)
target_compile_definitions(test_catalog_google PRIVATE KERNOVA_GOOGLE_TLS_DIR="${PROJECT_SOURCE_DIR}/tests/google/tls")
