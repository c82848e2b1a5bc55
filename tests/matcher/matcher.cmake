# The matcher engine: fingerprints, planes and similarity, filters, the
# FreeType glyph renderer, matching and index building.
kernova_add_test(test_matcher_engine
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/GlyphFingerprintTest.cpp ${CMAKE_CURRENT_LIST_DIR}/GlyphSimilarityTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/CandidateFilterTest.cpp ${CMAKE_CURRENT_LIST_DIR}/GlyphRendererTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/MatchFontsTest.cpp ${CMAKE_CURRENT_LIST_DIR}/FingerprintIndexTest.cpp
  LIBS kernova_matcher_engine)
