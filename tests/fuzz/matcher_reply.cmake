# The remote matcher's answer. Kept beside fuzz.cmake so that
# kernova_add_fuzz is defined when it is read.
kernova_add_fuzz(matcher_reply
  SOURCES ${PROJECT_SOURCE_DIR}/tests/matcher/fuzz_matcher_reply.cpp ${PROJECT_SOURCE_DIR}/matcher/RemoteMatcherReply.cpp
          ${PROJECT_SOURCE_DIR}/tests/fuzz/NullLogger.cpp
  LIBS nlohmann_json::nlohmann_json
  SEEDS ${PROJECT_SOURCE_DIR}/tests/matcher/reply-seeds)
