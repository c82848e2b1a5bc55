# The print studio's colour-table probe (any font file it is given). Kept
# beside fuzz.cmake so that kernova_add_fuzz is defined when it is read.
kernova_add_fuzz(colour_tables
  SOURCES ${PROJECT_SOURCE_DIR}/tests/print/fuzz_colour_tables.cpp ${PROJECT_SOURCE_DIR}/print/ColorTableDirectory.cpp
          ${PROJECT_SOURCE_DIR}/tests/fuzz/NullLogger.cpp
  SEEDS ${PROJECT_SOURCE_DIR}/tests/print/colour-table-seeds)
