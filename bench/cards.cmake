# Frame times of the font grid while it scrolls through a generated catalogue.
kernova_add_bench(cards
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/CardsBench.cpp
  LIBS kernova_render kernova_qml Qt6::Quick Qt6::Qml Qt6::Gui)
