kernova_add_test(test_google
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/LoopbackServer.cpp
          ${CMAKE_CURRENT_LIST_DIR}/HttpTransferTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/GoogleFontResolverTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/MicroSubsetTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/DownloadQueueTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/GoogleCatalogTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/OnlineSyncAndBatchTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/RowDownloadsTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/OfflineStateTest.cpp
  LIBS kernova_google Qt6::Network Qt6::Test)
kernova_test_uses_path(test_google KERNOVA_GOOGLE_TLS_DIR "${CMAKE_CURRENT_LIST_DIR}/tls")

# The real program with no network: each Google family is tried once and the
# offline notice is shown once.
kernova_add_test(test_google_offline_program
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/OfflineProgramTest.cpp
  LIBS kernova_platform Qt6::Core Qt6::Network
  TIMEOUT 300)
kernova_test_uses_program(test_google_offline_program KERNOVA_PROGRAM kernova)
