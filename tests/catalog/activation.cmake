# The catalogue's activation commands over an engine on in-memory fakes.
kernova_add_test(test_catalog_activation
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/activation/CatalogActivationTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/activation/FamilyEngineRunTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/activation/ActivationDispatchTest.cpp
  LIBS kernova_catalog kernova_activation Qt6::Test)

# Closing the catalogue while a folder scan, a batch activation and a
# hydration run: the model joins its work before the database closes.
kernova_add_test(test_catalog_shutdown
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ShutdownWorkTest.cpp
  LIBS kernova_catalog kernova_activation kernova_library kernova_fontfile Qt6::Test)

# The real program activating fonts of its catalogue, seen through fc-list.
kernova_add_test(test_catalog_activation_program
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/activation/ActivationProgramTest.cpp
  LIBS kernova_db kernova_fontfile Qt6::Core Qt6::Gui
  TIMEOUT 400)
kernova_test_uses_program(test_catalog_activation_program KERNOVA_PROGRAM kernova)
