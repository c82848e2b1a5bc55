# The inference engine, the font classifier and the classification sample sheet.
kernova_add_test(test_analysis
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/NetworkBuilder.cpp ${CMAKE_CURRENT_LIST_DIR}/LayerTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/NetTest.cpp ${CMAKE_CURRENT_LIST_DIR}/FontClassifierTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/ClassificationSheetTest.cpp
  LIBS kernova_analysis)

# The export of sheets for the training tools, in process and as the
# program's command-line mode (run without a display).
kernova_add_test(test_classification_sheets_mode
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ClassificationSheetsExportTest.cpp
  LIBS kernova_analysis Qt6::Core nlohmann_json::nlohmann_json
  TIMEOUT 180)
kernova_test_uses_program(test_classification_sheets_mode KERNOVA_PROGRAM kernova)

# Classification decisions, the background workers and the job queue that
# runs them while the user is away.
kernova_add_test(test_background_analysis
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ClassificationDecisionTest.cpp ${CMAKE_CURRENT_LIST_DIR}/BackgroundJobQueueTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/BackgroundWorkersTest.cpp
  LIBS kernova_analysis kernova_db kernova_matcher_engine SQLiteCpp Qt6::Test
  TIMEOUT 180)

# The network the program carries, loaded from its resources and checked
# against the golden outputs the training tools' exporter wrote.
kernova_add_test(test_classifier_model
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ClassifierModelTest.cpp
  LIBS kernova_analysis Qt6::Core nlohmann_json::nlohmann_json)

# The classes of Debian's installed fonts, family by family, through the
# program's own pass steps and the network it carries.
kernova_add_test(test_classification_acceptance
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ClassificationAcceptanceTest.cpp
  LIBS kernova_analysis kernova_fontfile Qt6::Core
  TIMEOUT 300)
