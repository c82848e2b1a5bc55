kernova_add_bench(google_catalog
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/GoogleCatalogBench.cpp
  LIBS kernova_google Qt6::Core)
