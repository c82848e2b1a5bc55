# The program's activation engine as the composition root links it, in a
# binary of its own: the link must be the first to make the engine.
kernova_add_test(test_activation_link
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ActivationLinkTest.cpp
  LIBS kernova_app)
