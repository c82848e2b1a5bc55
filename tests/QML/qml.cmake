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
add_executable(kernova_qml_tests ${CMAKE_CURRENT_LIST_DIR}/QmlTestMain.cpp)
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
add_executable(kernova_qml_screenshots ${CMAKE_CURRENT_LIST_DIR}/AppWindowScreenshot.cpp)
target_compile_options(kernova_qml_screenshots PRIVATE ${KERNOVA_WARNINGS})
target_compile_definitions(kernova_qml_screenshots PRIVATE
  KERNOVA_SCREENSHOT_DIR="${CMAKE_BINARY_DIR}/screenshots")
target_link_libraries(kernova_qml_screenshots PRIVATE kernova_qml Qt6::Widgets Qt6::Quick Qt6::Qml
  Qt6::QuickControls2 Qt6::Gui ${KERNOVA_QML_CONTROLLER_LIBS})
add_test(NAME kernova_qml_screenshots COMMAND kernova_qml_screenshots)
# Every hosted view in both themes: about 150 s on a lightly loaded machine.
set_tests_properties(kernova_qml_screenshots PROPERTIES TIMEOUT 900
  ENVIRONMENT "${KERNOVA_QML_TEST_ENV}")

# Every use of a controller in the views, checked against the controller's
# class without running anything: a misspelt or removed member fails here
# even on a line no test reaches.
add_executable(kernova_qml_controller_members ${CMAKE_CURRENT_LIST_DIR}/ControllerMembersCheck.cpp)
target_compile_options(kernova_qml_controller_members PRIVATE ${KERNOVA_WARNINGS})
target_link_libraries(kernova_qml_controller_members PRIVATE Qt6::Core ${KERNOVA_QML_CONTROLLER_LIBS})
add_test(NAME kernova_qml_controller_members COMMAND kernova_qml_controller_members ${PROJECT_SOURCE_DIR}/QML)

# Qt's QML linter over the views: unknown properties, bindings to properties
# an element lacks, type mismatches, signal handler parameters, imports.
# Names the shell sets as context properties are untyped for this Qt's
# tooling (they are checked above); a deferred contentItem with ids inside is
# how the views build their popups.
find_program(KERNOVA_QMLLINT qmllint HINTS "${QT6_INSTALL_PREFIX}/${QT6_INSTALL_BINS}" /usr/lib/qt6/bin)
if(KERNOVA_QMLLINT)
  file(GLOB_RECURSE kernova_view_files CONFIGURE_DEPENDS RELATIVE ${PROJECT_SOURCE_DIR}/QML
    ${PROJECT_SOURCE_DIR}/QML/*.qml ${PROJECT_SOURCE_DIR}/QML/*.js)
  add_test(NAME kernova_qml_lint
    COMMAND ${KERNOVA_QMLLINT} --unqualified disable --deferred-property-id disable --import info
            --property warning --type warning --signal warning --required warning --alias warning
            -I . ${kernova_view_files}
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}/QML)
else()
  message(FATAL_ERROR "qmllint not found (package qt6-declarative-dev-tools)")
endif()
