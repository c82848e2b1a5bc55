# The inference engine's network files (.param text and .bin weights). Kept
# beside fuzz.cmake so that kernova_add_fuzz is defined when it is read; the
# engine's sources are compiled into the target itself, with the checks.
# With a KERNOVA_FUZZ build folder (see fuzz.cmake):
#   build-fuzz/tests/fuzz_nn_model -dict=tests/fuzz/nn.dict -max_len=8192 corpus tests/fuzz/nn-seeds
file(GLOB kernova_nn_fuzz_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/analysis/nn/*.cpp)
kernova_add_fuzz(nn_model
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_nn_model.cpp ${CMAKE_CURRENT_LIST_DIR}/NullLogger.cpp ${kernova_nn_fuzz_sources}
  LIBS Threads::Threads
  SEEDS ${CMAKE_CURRENT_LIST_DIR}/nn-seeds)
target_link_libraries(replay_nn_model PRIVATE Threads::Threads)
