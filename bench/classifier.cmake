# The classification pass: sample sheets against bare FreeType, inference
# against PyTorch (when installed), both together per font.
kernova_add_bench(classifier
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ClassifierBench.cpp ${PROJECT_SOURCE_DIR}/tests/analysis/NetworkBuilder.cpp
  LIBS kernova_analysis Threads::Threads)
