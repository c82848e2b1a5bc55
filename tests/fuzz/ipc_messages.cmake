# Named to sort after fuzz.cmake, which defines kernova_add_fuzz.
# What connector plug-ins send the controller: messages, missing-font reports
# and the resolver over the fonts they name.
kernova_add_fuzz(connector_messages
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_connector_messages.cpp ${PROJECT_SOURCE_DIR}/connectors/ConnectorMessages.cpp
          ${PROJECT_SOURCE_DIR}/connectors/MissingFontsReport.cpp ${PROJECT_SOURCE_DIR}/connectors/MissingFontMatch.cpp
          ${PROJECT_SOURCE_DIR}/connectors/MissingFontResolver.cpp ${PROJECT_SOURCE_DIR}/connectors/PeerText.cpp
          ${CMAKE_CURRENT_LIST_DIR}/NullLogger.cpp
  LIBS nlohmann_json::nlohmann_json Qt6::Core
  SEEDS ${CMAKE_CURRENT_LIST_DIR}/connector-message-seeds)
target_link_libraries(replay_connector_messages PRIVATE Qt6::Core)
