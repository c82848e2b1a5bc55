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
  LIBS kernova_catalog kernova_fontfile Qt6::Test)
target_compile_definitions(test_organisation PRIVATE KERNOVA_SAVE_LOOP="$<TARGET_FILE:organisation_save_loop>")
add_dependencies(test_organisation organisation_save_loop)
