kernova_add_bench(missing_fonts SOURCES ${CMAKE_CURRENT_LIST_DIR}/MissingFontsBench.cpp LIBS kernova_connectors kernova_db)
