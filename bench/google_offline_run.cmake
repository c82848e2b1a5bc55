# The ten-minute offline run of the real program (run by hand, not a test):
# bench_google_offline_run. Needs a display, like the program tests.
add_executable(bench_google_offline_run ${CMAKE_CURRENT_LIST_DIR}/GoogleOfflineRun.cpp)
target_compile_options(bench_google_offline_run PRIVATE ${KERNOVA_WARNINGS})
target_link_libraries(bench_google_offline_run PRIVATE kernova_test_main kernova_platform Qt6::Core Qt6::Network)
target_compile_definitions(bench_google_offline_run PRIVATE
  "KERNOVA_PROGRAM=(::getenv(\"KERNOVA_PROGRAM\") ? ::getenv(\"KERNOVA_PROGRAM\") : \"\")")
add_dependencies(bench_google_offline_run kernova)
add_dependencies(benchmarks bench_google_offline_run)
