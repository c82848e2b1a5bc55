# The catalogue's favourites, collection, recently used and most used views.
kernova_add_test(test_organisationviews
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/OrganisationViewsTest.cpp
  LIBS kernova_catalog kernova_fontfile Qt6::Test)
