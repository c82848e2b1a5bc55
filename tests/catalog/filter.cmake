# Tests of filtering, sorting and search: the script rules, search ranking,
# volume availability, the SQL condition of a view, the filter state and the
# family row builder.
file(GLOB filter_test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/Filter*Test.cpp)
kernova_add_test(test_catalog_filter
  SOURCES ${filter_test_sources}
  LIBS kernova_catalog Qt6::Test)
