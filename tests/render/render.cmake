kernova_add_test(test_render
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ProbesTest.cpp ${CMAKE_CURRENT_LIST_DIR}/ShapingTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/FreeTypeRasterizerTest.cpp ${CMAKE_CURRENT_LIST_DIR}/LayoutRasterizerTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/ColourRenderingTest.cpp ${CMAKE_CURRENT_LIST_DIR}/SvgSpecimenTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/SpecimenEntryTest.cpp ${CMAKE_CURRENT_LIST_DIR}/HostileFontTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/SvgTableIndexTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/HarfBuzzComparisonTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/SpecimenTextChoiceTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/ChangingFontFileTest.cpp
  LIBS kernova_render)

# The offscreen colour mode of the program, run as a child process.
kernova_add_test(test_render_colr
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/RenderColrModeTest.cpp
  LIBS kernova_render
  TIMEOUT 120)
kernova_test_uses_program(test_render_colr KERNOVA_PROGRAM kernova)
