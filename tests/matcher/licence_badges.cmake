# One table of fonts for every licence badge: the card's title lookup, the
# matcher's result badge and the licence record's starting tier.
kernova_add_test(test_licence_badges
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/LicenceBadgesTest.cpp
  LIBS kernova_matcher kernova_catalog Qt6::Test)
