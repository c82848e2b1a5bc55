# Frame times of the font grid while it scrolls through a generated catalogue.
kernova_add_bench(cards
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/CardsBench.cpp
  LIBS kernova_app kernova_qml Qt6::Quick Qt6::QuickControls2 Qt6::Qml Qt6::Gui Qt6::Widgets)
# The test run checks that the grid's work happens with no QML message (a
# short scroll over 200 fonts); the figures are not judged there.
if(KERNOVA_BUILD_TESTS)
  add_test(NAME bench_cards_check COMMAND bench_cards --counts 200 --segments 1 --segment-seconds 0.5)
  set_tests_properties(bench_cards_check PROPERTIES TIMEOUT 300 ENVIRONMENT "TMPDIR=${CMAKE_CURRENT_BINARY_DIR}"
    FAIL_REGULAR_EXPRESSION "[.]qml:[0-9]+")
endif()
