// The restore report view over the real settings controller after a real
// restore, in both themes: no QML warning, the numbers of the restore on
// screen, and a screenshot of each theme for people to look at.
#include "app/AppServices.h"
#include "app/Theme.h"
#include "tests/backup/BackupTestSupport.h"
#include "tests/settings/SettingsTestSupport.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/SettledGrab.h"
#include "tests/support/WaitFor.h"

#include <QDir>
#include <QFontDatabase>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

using namespace Kernova;
using namespace Kernova::Test;
using nlohmann::json;

// Adds nothing to SettingsTest; it gives the test a suite name of its own, since TEST_F takes that
// name from the fixture class.
class ReportView : public SettingsTest {};

// Runs a restore through the controller, passes the arguments of its finishing signal to the QML
// report, then compares the report's counts with the document and saves a picture in each theme.
TEST_F(ReportView, ShowsARealRestoreInBothThemes)
{
    // Registered before any QML is loaded, so that text and icons are drawn with the fonts of the
    // source tree whether or not the machine has them installed.
    for (const char* name : {"PlusJakartaSans-Regular.ttf", "PlusJakartaSans-Bold.ttf",
                             "MaterialIconsOutlined-Regular.otf"})
        QFontDatabase::addApplicationFont(QStringLiteral(KERNOVA_SOURCE_DIR "/Assets/Fonts/") + QLatin1String(name));
    BackupLibrary lib;
    // The only font in the library. "Gone-Bold", named in the document below, therefore has
    // nothing to map to and must be reported as missing.
    lib.addFont("/lib/Brand-Regular.otf", "Brand", "Regular", "Brand-Regular");
    // Each font is referenced twice: Brand-Regular by the collection and the tag, Gone-Bold by the
    // collection and the favourites. The report counts fonts and not references, so both totals
    // come to 1.
    const json doc{
        {"collections", json::array({json{{"id", "c1"},
                                          {"name", "Client Work"},
                                          {"fonts", json::array({json{{"ps", "Brand-Regular"}},
                                                                 json{{"ps", "Gone-Bold"}, {"fam", "Gone"}, {"style", "Bold"}}})}}})},
        {"tags", json::array({json{{"id", "t-retro"}, {"name", "Retro"}, {"fonts", json::array({json{{"ps", "Brand-Regular"}}})}}})},
        {"favorites", json{{"fonts", json::array({json{{"ps", "Gone-Bold"}, {"fam", "Gone"}, {"style", "Bold"}}})}}}};
    const std::string path = (lib.root / "restore.json").string();
    writeTextFile(path, doc.dump());

    auto controller = makeController(36);
    FontSettingsController::BackupSeams seams;
    // A plain pointer: the library keeps ownership. It is declared before the controller and so is
    // destroyed after it.
    seams.manager = lib.manager.get();
    // Answers with the prepared file at once, so no one has to choose it. The path is captured by
    // value and the callback does not depend on the local variable.
    seams.openFile = [path](const QString&, const QString&) { return QString::fromStdString(path); };
    controller->setBackupSeams(seams);
    // The spy must be listening before the restore starts, or the signal could be missed.
    QSignalSpy restored(controller.get(), &FontSettingsController::portableBackupRestored);
    controller->restorePortableBackup();
    // An ASSERT, because the signal's arguments are read from the spy further down and would not
    // exist after a timeout.
    ASSERT_TRUE(waitFor([&] { return restored.count() == 1; }, 10000));

    QQmlEngine engine;
    QStringList warnings;
    // Connected before the component is created, so warnings raised while the QML loads are
    // collected too.
    QObject::connect(&engine, &QQmlEngine::warnings, [&](const QList<QQmlError>& list) {
        for (const QQmlError& e : list)
            warnings << e.toString();
    });
    Theme theme;  // the program's palette, as the shell gives every engine
    AppServices::Members members;
    members.settingsCtrl = controller.get();
    members.theme = &theme;
    // The services must be in the engine before the component is created, as its bindings use
    // Theme from the start.
    AppServices::install(engine, members);
    const QString qml = QStringLiteral(KERNOVA_SOURCE_DIR "/QML");
    QQmlComponent component(&engine);
    // The host window is built from text in memory. The address given with it serves as the base
    // for relative names and in messages; host.qml does not have to exist on disk.
    component.setData(QByteArray("import QtQuick\nimport Kernova\nimport \"file://") + qml.toUtf8() + "\"\nimport \"file://" +
                          qml.toUtf8() + "/Views\"\n"
                          "Window { width: 900; height: 700; visible: true; color: Theme.bgApp\n"
                          "  function setTheme(mode) { Theme.setPreset(mode) }\n"
                          "  SyncReportModal { objectName: \"report\" } }\n",
                      QUrl::fromLocalFile(qml + QStringLiteral("/host.qml")));
    // Declared after the engine, the theme and the controller, so the window is destroyed first,
    // while the objects its bindings use are still alive.
    std::unique_ptr<QObject> root(component.create());
    ASSERT_TRUE(root) << component.errorString().toStdString();
    auto* window = qobject_cast<QQuickWindow*>(root.get());
    ASSERT_NE(window, nullptr);
    QObject* view = root->findChild<QObject*>(QStringLiteral("report"));
    ASSERT_NE(view, nullptr);
    // Functions written in QML take their parameters as QVariant, so the signal's three arguments
    // are passed on in that form and in their order.
    QMetaObject::invokeMethod(view, "open", Q_ARG(QVariant, restored.at(0).at(0)), Q_ARG(QVariant, restored.at(0).at(1)),
                              Q_ARG(QVariant, restored.at(0).at(2)));
    // Full opacity means that the report has finished appearing.
    ASSERT_TRUE(waitFor([&] { return view->property("opacity").toDouble() == 1.0; }, 3000));
    // Two references each, one font each.
    EXPECT_EQ(view->property("mappedCount").toInt(), 1);
    EXPECT_EQ(view->property("skippedCount").toInt(), 1);
    EXPECT_EQ(view->property("collectionsCount").toInt(), 1);
    EXPECT_EQ(view->property("missingFontsList").toList().size(), 1);

    const QString shots = QStringLiteral(KERNOVA_BINARY_DIR "/screenshots");
    // QImage::save does not create missing folders.
    QDir().mkpath(shots);
    for (const char* theme : {"light", "dark"}) {
        // The same open window is switched from theme to theme, so its bindings have to follow a
        // palette change at run time.
        QMetaObject::invokeMethod(root.get(), "setTheme", Q_ARG(QVariant, QString::fromLatin1(theme)));
        const QImage image = Kernova::Test::settledGrab(window);
        ASSERT_FALSE(image.isNull());
        EXPECT_TRUE(image.save(shots + QStringLiteral("/sync_report_%1.png").arg(QLatin1String(theme))));
    }
    // Checked last, so that warnings from opening the report and from both theme changes count as
    // well.
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join(QLatin1Char('\n')).toStdString();
}

}  // namespace
