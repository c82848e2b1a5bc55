# The specimen provider, its font resolution, glyph sheets, the warm-up
# worker and specimens.db.
find_package(Qt6 REQUIRED COMPONENTS Test Qml)
kernova_add_test(test_provider
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/SpecimenDatabaseTest.cpp ${CMAKE_CURRENT_LIST_DIR}/SpecimenRequestTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/SpecimenFontResolverTest.cpp ${CMAKE_CURRENT_LIST_DIR}/FontColorImageProviderTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/SpecimenWarmupWorkerTest.cpp
  LIBS kernova_render Qt6::Test Qt6::Qml Qt6::Quick SQLite::SQLite3)
