# The font doctor's engine: diagnosis, repair and remote font files.
add_executable(kernova_doctor_repair_child ${CMAKE_CURRENT_LIST_DIR}/RepairChild.cpp)
target_include_directories(kernova_doctor_repair_child PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(kernova_doctor_repair_child PRIVATE kernova_doctor)

kernova_add_test(test_doctor
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/DiagnosisTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/RepairTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/RemoteFontTest.cpp
          ${PROJECT_SOURCE_DIR}/tests/google/LoopbackServer.cpp
  LIBS kernova_doctor kernova_google Qt6::Network)
kernova_test_uses_program(test_doctor KERNOVA_DOCTOR_REPAIR_CHILD kernova_doctor_repair_child)
kernova_test_uses_path(test_doctor KERNOVA_GOOGLE_TLS_DIR "${PROJECT_SOURCE_DIR}/tests/google/tls")
