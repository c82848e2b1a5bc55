kernova_add_bench(db_records SOURCES ${CMAKE_CURRENT_LIST_DIR}/DbRecordsBench.cpp LIBS kernova_db)
# The test run checks that every timed step did its work (all rows backed up
# and restored); the figures are not judged there.
if(KERNOVA_BUILD_TESTS)
  add_test(NAME bench_db_records_check COMMAND bench_db_records --count 1000)
  set_tests_properties(bench_db_records_check PROPERTIES TIMEOUT 300
    ENVIRONMENT "TMPDIR=${CMAKE_CURRENT_BINARY_DIR};HOME=${CMAKE_CURRENT_BINARY_DIR}/check-home;XDG_DATA_HOME=${CMAKE_CURRENT_BINARY_DIR}/check-home/data;XDG_CONFIG_HOME=${CMAKE_CURRENT_BINARY_DIR}/check-home/config;XDG_STATE_HOME=${CMAKE_CURRENT_BINARY_DIR}/check-home/state")
endif()
