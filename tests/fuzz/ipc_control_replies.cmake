# Named to sort after fuzz.cmake, which defines kernova_add_fuzz.
# What Affinity's MCP server and Drawvane's control port send the connector
# clients: event streams, JSON-RPC answers, listings and Drawvane's lines.
kernova_add_fuzz(control_replies
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_control_replies.cpp ${PROJECT_SOURCE_DIR}/connectors/SseEventStream.cpp
          ${PROJECT_SOURCE_DIR}/connectors/AffinityMcpProtocol.cpp ${PROJECT_SOURCE_DIR}/connectors/DrawvaneWire.cpp
          ${PROJECT_SOURCE_DIR}/connectors/PeerText.cpp ${CMAKE_CURRENT_LIST_DIR}/NullLogger.cpp
  LIBS nlohmann_json::nlohmann_json Qt6::Core
  SEEDS ${CMAKE_CURRENT_LIST_DIR}/control-reply-seeds)
target_link_libraries(replay_control_replies PRIVATE Qt6::Core)
