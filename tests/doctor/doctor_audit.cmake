# The font doctor's audit: the controller, the deep scan, duplicate clusters,
# the saved state, the reports and the removal of fonts.
kernova_add_test(test_doctor_audit
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ClustersTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/DoctorStateTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/DeepScanTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/FontRemovalTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/ReportsTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/VaultTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/HealQueueTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/DeduplicationTest.cpp
  LIBS kernova_doctor kernova_activation kernova_db Qt6::Test nlohmann_json::nlohmann_json)

add_executable(kernova_doctor_heal_child ${CMAKE_CURRENT_LIST_DIR}/HealChild.cpp)
target_include_directories(kernova_doctor_heal_child PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(kernova_doctor_heal_child PRIVATE kernova_doctor)
kernova_test_uses_program(test_doctor_audit KERNOVA_DOCTOR_HEAL_CHILD kernova_doctor_heal_child)

add_executable(kernova_doctor_archive_child ${CMAKE_CURRENT_LIST_DIR}/ArchiveChild.cpp)
target_include_directories(kernova_doctor_archive_child PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(kernova_doctor_archive_child PRIVATE kernova_doctor)
kernova_test_uses_program(test_doctor_audit KERNOVA_DOCTOR_ARCHIVE_CHILD kernova_doctor_archive_child)
