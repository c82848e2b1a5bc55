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
  LIBS kernova_google Qt6::Network)
kernova_test_uses_path(test_google KERNOVA_GOOGLE_TLS_DIR "${CMAKE_CURRENT_LIST_DIR}/tls")
