# Tests of the QML views. They have their own main functions (Qt Quick Test,
# and a window loader for screenshots), so they are declared here directly
# instead of through kernova_add_test. HOME and XDG_CONFIG_HOME point into
# the build folder, so files the views write never reach the real home.
set(KERNOVA_QML_TEST_HOME ${CMAKE_BINARY_DIR}/test-home)
set(KERNOVA_QML_TEST_ENV
  "HOME=${KERNOVA_QML_TEST_HOME}"
  "XDG_CONFIG_HOME=${KERNOVA_QML_TEST_HOME}/.config"
  "XDG_DATA_HOME=${KERNOVA_QML_TEST_HOME}/.local/share"
  "XDG_CACHE_HOME=${KERNOVA_QML_TEST_HOME}/.cache"
  "XDG_RUNTIME_DIR=${KERNOVA_QML_TEST_HOME}/runtime"
  "QT_QUICK_BACKEND=software")

# The program's controller classes, which the tests and the screenshot run
# give the main window.
set(KERNOVA_QML_CONTROLLER_LIBS kernova_catalog kernova_settings kernova_connectors kernova_matcher
  kernova_print kernova_doctor kernova_app)

# Qt Quick Test runner over tests/QML/tst_*.qml; the tests import the views
# straight from the source QML folder.
add_executable(kernova_qml_tests ${CMAKE_CURRENT_LIST_DIR}/QmlTestMain.cpp ${CMAKE_CURRENT_LIST_DIR}/TestServices.cpp)
target_compile_options(kernova_qml_tests PRIVATE ${KERNOVA_WARNINGS})
target_compile_definitions(kernova_qml_tests PRIVATE
  QUICK_TEST_SOURCE_DIR="${CMAKE_CURRENT_LIST_DIR}"
  KERNOVA_SOURCE_ASSETS="${PROJECT_SOURCE_DIR}/Assets")
target_link_libraries(kernova_qml_tests PRIVATE Qt6::QuickTest Qt6::Quick Qt6::Qml Qt6::Gui Qt6::Widgets
  ${KERNOVA_QML_CONTROLLER_LIBS} kernova_qml)
add_test(NAME kernova_qml_tests COMMAND kernova_qml_tests -import ${PROJECT_SOURCE_DIR}/QML)
set_tests_properties(kernova_qml_tests PROPERTIES TIMEOUT 300
  ENVIRONMENT "${KERNOVA_QML_TEST_ENV};QT_QPA_PLATFORM=offscreen")

# Loads the main window from the program's resources, checks that it starts
# without QML warnings, and saves light and dark screenshots.
add_executable(kernova_qml_screenshots ${CMAKE_CURRENT_LIST_DIR}/AppWindowScreenshot.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TestServices.cpp)
target_compile_options(kernova_qml_screenshots PRIVATE ${KERNOVA_WARNINGS})
target_compile_definitions(kernova_qml_screenshots PRIVATE
  KERNOVA_SCREENSHOT_DIR="${CMAKE_BINARY_DIR}/screenshots")
target_link_libraries(kernova_qml_screenshots PRIVATE kernova_qml Qt6::Widgets Qt6::Quick Qt6::Qml
  Qt6::QuickControls2 Qt6::Gui ${KERNOVA_QML_CONTROLLER_LIBS})
add_test(NAME kernova_qml_screenshots COMMAND kernova_qml_screenshots)
# Every hosted view in both themes: about 150 s on a lightly loaded machine.
set_tests_properties(kernova_qml_screenshots PROPERTIES TIMEOUT 900
  ENVIRONMENT "${KERNOVA_QML_TEST_ENV}")

# The linter, with the checks the build runs over the views, refuses a view
# that names a member the program's class lacks, and says which.
get_property(kernova_qmllint_args GLOBAL PROPERTY KERNOVA_QMLLINT_ARGS)
get_property(kernova_qml_imports GLOBAL PROPERTY KERNOVA_QML_IMPORTS)
add_test(NAME kernova_qml_lint_refuses_a_misspelt_member
  COMMAND ${CMAKE_COMMAND} -DQMLLINT=${KERNOVA_QMLLINT} "-DLINT_ARGS=${kernova_qmllint_args}"
          -DIMPORTS=${kernova_qml_imports} -DFILE=${CMAKE_CURRENT_LIST_DIR}/lint/MisspeltMember.qml
          "-DEXPECT=Property \"totalCuont\" not found on type \"FontCatalogModel\""
          -P ${CMAKE_CURRENT_LIST_DIR}/lint/ExpectRefusal.cmake)
# ... and a delegate reading its document's id where the document does not
# declare its components bound.
add_test(NAME kernova_qml_lint_refuses_an_unbound_outer_id
  COMMAND ${CMAKE_COMMAND} -DQMLLINT=${KERNOVA_QMLLINT} "-DLINT_ARGS=${kernova_qmllint_args}"
          -DIMPORTS=${kernova_qml_imports} -DFILE=${CMAKE_CURRENT_LIST_DIR}/lint/UnboundOuterId.qml
          "-DEXPECT=UnboundOuterId.qml:12:21: Unqualified access"
          -P ${CMAKE_CURRENT_LIST_DIR}/lint/ExpectRefusal.cmake)
