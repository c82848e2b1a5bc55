# Tests of library organisation: the organisation store, backups of it,
# automatic tagging, collection export and the catalogue's organisation members.
add_executable(organisation_save_loop ${CMAKE_CURRENT_LIST_DIR}/OrganisationSaveLoop.cpp)
target_link_libraries(organisation_save_loop PRIVATE kernova_catalog)
target_include_directories(organisation_save_loop PRIVATE ${PROJECT_SOURCE_DIR})

kernova_add_test(test_organisation
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/OrganisationStoreTest.cpp ${CMAKE_CURRENT_LIST_DIR}/OrganisationBackupTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/OrganisationAutoTagTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/OrganisationExportTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/OrganisationTreeTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/OrganisationModelTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/OrganisationListedTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/licencesStoreTest.cpp
  LIBS kernova_catalog kernova_fontfile Qt6::Test)
kernova_test_uses_program(test_organisation KERNOVA_SAVE_LOOP organisation_save_loop)
# The real program with a nested collection, a watched folder and user tags,
# in both themes; pictures of the screen go to the build folder.
kernova_add_test(test_organisation_program
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/organisationProgramTest.cpp
  LIBS kernova_catalog kernova_db kernova_fontfile Qt6::Core Qt6::Gui
  TIMEOUT 300)
kernova_test_uses_path(test_organisation_program KERNOVA_SCREENSHOT_DIR "${CMAKE_BINARY_DIR}/screenshots")
kernova_test_uses_program(test_organisation_program KERNOVA_PROGRAM kernova)
kernova_test_uses_program(test_organisation_program KERNOVA_SCREEN_GRAB catalog_screen_grab)
