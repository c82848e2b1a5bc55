# The rules of HTTP requests and one call under them, against loopback servers.
kernova_add_test(test_platform_http
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/HttpCallTest.cpp ${PROJECT_SOURCE_DIR}/tests/google/LoopbackServer.cpp
  LIBS kernova_platform kernova_google Qt6::Network Qt6::Test)
kernova_test_uses_path(test_platform_http KERNOVA_GOOGLE_TLS_DIR "${PROJECT_SOURCE_DIR}/tests/google/tls")
