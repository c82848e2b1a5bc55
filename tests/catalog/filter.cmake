# Tests of filtering, sorting and search: the script rules, search ranking,
# volume availability, the SQL condition of a view, the filter state and the
# family row builder.
file(GLOB filter_test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/Filter*Test.cpp)
kernova_add_test(test_catalog_filter
  SOURCES ${filter_test_sources}
  LIBS kernova_catalog Qt6::Test)

# The real program on a display: typing a search, the maker index and the
# filter drawer (keys and clicks sent through the X test extension).
add_executable(filter_input ${CMAKE_CURRENT_LIST_DIR}/FilterInputMain.cpp)
target_link_libraries(filter_input PRIVATE X11 ${CMAKE_DL_LIBS})
kernova_add_test(test_filter_views_program
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/FilterViewsProgram.cpp
  LIBS kernova_db kernova_fontfile Qt6::Core Qt6::Gui
  TIMEOUT 240)
kernova_test_uses_path(test_filter_views_program KERNOVA_SCREENSHOT_DIR "${CMAKE_BINARY_DIR}/screenshots")
kernova_test_uses_program(test_filter_views_program KERNOVA_PROGRAM kernova)
kernova_test_uses_program(test_filter_views_program KERNOVA_SCREEN_GRAB catalog_screen_grab)
kernova_test_uses_program(test_filter_views_program KERNOVA_FILTER_INPUT filter_input)
# It sends keys and clicks to the shared display: no other program may be on it.
set_tests_properties(test_filter_views_program PROPERTIES RUN_SERIAL TRUE)
