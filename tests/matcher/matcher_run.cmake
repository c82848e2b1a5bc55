# The matching run, the remote matcher and the result actions of the
# controller, over small libraries and a loopback service.
kernova_add_test(test_matcher_run
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/MatchRunTest.cpp ${CMAKE_CURRENT_LIST_DIR}/MatcherRemoteTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/MatcherFontListTest.cpp
          ${PROJECT_SOURCE_DIR}/tests/google/LoopbackServer.cpp
  LIBS kernova_matcher Qt6::Test Qt6::Network)
kernova_test_uses_path(test_matcher_run KERNOVA_GOOGLE_TLS_DIR "${PROJECT_SOURCE_DIR}/tests/google/tls")
# Whole identifications of words drawn in Debian fonts.
kernova_add_test(test_matcher_end_to_end
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/MatcherEndToEndTest.cpp
  LIBS kernova_matcher Qt6::Test)
