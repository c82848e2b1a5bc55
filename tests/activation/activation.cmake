add_executable(kernova_state_writer_child ${CMAKE_CURRENT_LIST_DIR}/StateWriterChild.cpp)
target_link_libraries(kernova_state_writer_child PRIVATE kernova_activation)
add_executable(kernova_broadcaster_quit_child ${CMAKE_CURRENT_LIST_DIR}/BroadcasterAtQuitChild.cpp)
target_link_libraries(kernova_broadcaster_quit_child PRIVATE kernova_activation)

kernova_add_test(test_activation
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/FontActivatorTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/ActivationStateFilesTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/FontBroadcasterTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/FontActivationEndToEndTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/AdobeFoldersTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/TimedActivationTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/StartupRestoreTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/FontActivatorControllerTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/ActivationWorkerTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/HostileFilesTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/CollectionFacesActivationTest.cpp
  LIBS kernova_activation)
kernova_test_uses_program(test_activation KERNOVA_STATE_WRITER_CHILD kernova_state_writer_child)
kernova_test_uses_program(test_activation KERNOVA_BROADCASTER_QUIT_CHILD kernova_broadcaster_quit_child)

kernova_add_test(test_activation_qml
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ActivationFromQmlTest.cpp
  LIBS kernova_activation Qt6::Qml)

# The real program with hostile state files, and deleting an active font's file.
kernova_add_test(test_activation_program
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ProgramWithHostileStateTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/RemovedFileProgramTest.cpp
  LIBS kernova_platform Qt6::Core
  TIMEOUT 240)
kernova_test_uses_program(test_activation_program KERNOVA_PROGRAM kernova)
