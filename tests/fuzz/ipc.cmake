# The connector port's reader: framing, token, HTTP head and body, and the
# request checks. Kept beside fuzz.cmake so that kernova_add_fuzz is defined
# when it is read.
kernova_add_fuzz(ipc_wire
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_ipc_wire.cpp ${PROJECT_SOURCE_DIR}/connectors/IpcWire.cpp
          ${CMAKE_CURRENT_LIST_DIR}/NullLogger.cpp
  LIBS nlohmann_json::nlohmann_json
  SEEDS ${CMAKE_CURRENT_LIST_DIR}/ipc-seeds)
