// Loads the main window from the program's resources the way the program
// does, in the light and the dark theme, and saves a screenshot of each to
// the build folder. The window gets the program's own controller classes, as
// in the program; each pass must run without a single QML warning or error
// (a call to a member a controller lacks is one).
#include "app/AppServices.h"
#include "app/CommandLine.h"
#include "app/ProgramCatalogServices.h"
#include "app/SpecimenRulesForViews.h"
#include "app/Theme.h"
#include "catalog/FontCatalogModel.h"
#include "catalog/organisation/FontLicenseStore.h"
#include "connectors/HostConnectorController.h"
#include "doctor/FontDoctorController.h"
#include "tests/QML/TestServices.h"
#include "matcher/FontMatcherController.h"
#include "matcher/MatcherShownImageProvider.h"
#include "print/FontCompareController.h"
#include "print/PrintPreviewImageProvider.h"
#include "print/SpecimenPrintController.h"
#include "settings/FontSettingsController.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QImage>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQmlExpression>
#include <QQmlPropertyMap>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QStringList>
#include <QThread>
#include <cstdio>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace {

// Shared by the message handler, which appends, and the passes, which clear it before loading the
// window and read it at their end.
QStringList g_warnings;
QtMessageHandler g_previousHandler = nullptr;

// Records what is worse than debug or info and then hands every message on to the earlier handler,
// so the usual output still appears.
void collectWarnings(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type != QtDebugMsg && type != QtInfoMsg)
        g_warnings << message;
    if (g_previousHandler)
        g_previousHandler(type, context, message);
}

// Keeps the event loop turning for at least `ms`, so animations and timers advance; a plain sleep
// would freeze them. The short sleep in each round keeps the loop from using a whole core.
void processFor(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
}

// Returns as soon as the window is exposed and gives false only after the timeout. The state is
// read again at the end, so an exposure during the last round still counts.
bool waitExposed(QQuickWindow* window, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!window->isExposed() && timer.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return window->isExposed();
}

// One run of the window with two pictures, before and after a view is opened. The texts are
// borrowed pointers and must outlive the pass.
struct Pass
{
    // Goes into both file names and each message, so passes sharing a name write over each other's
    // first picture.
    const char* name;
    const char* preset;
    const char* overlayName;   // second screenshot with this view open
    const char* overlayScript; // script that opens it, run in the window's context
    int width = 0;             // the window's size; 0 keeps the document's own
    int height = 0;
};

// Runs in the window's own QML context, so the script can use ids of the document such as
// `modalHosts`. A script error is printed and gives false; the script's value is dropped, and
// isTrue() is the one to use for a value.
bool evaluate(QQuickWindow* window, const QString& script, const char* passName)
{
    QQmlExpression expression(qmlContext(window), window, script);
    expression.evaluate();
    if (expression.hasError()) {
        std::fprintf(stderr, "%s: %s\n", passName, qPrintable(expression.error().toString()));
        return false;
    }
    return true;
}

// QImage::save() takes the format from the file suffix, here ".png". A null grab and a failed save
// end the same way, with a message and false.
bool grabTo(QQuickWindow* window, const QString& path, const char* passName)
{
    const QImage image = window->grabWindow();
    if (image.isNull() || !image.save(path)) {
        std::fprintf(stderr, "%s: could not grab or save %s\n", passName, qPrintable(path));
        return false;
    }
    std::printf("%s: %dx%d saved to %s\n", passName, image.width(), image.height(), qPrintable(path));
    return true;
}

// The program's controllers and an engine that offers them to the views,
// built as the program builds them. The controllers outlive the engine.
struct ViewShell {
    FontCatalogModel model{programCatalogServices()};
    FontSettingsController settings{TestServices::settings()};
    HostConnectorController connector{TestServices::host()};
    FontMatcherController matcher{TestServices::matcherEngine(), TestServices::database()};
    FontCompareController compare;
    FontDoctorController doctor{TestServices::doctor()};
    Kernova::SpecimenPrintController print{TestServices::specimenEngines()};
    FontLicenseStore licences;
    Theme theme;
    CommandLineSwitches commandLine;
    SpecimenRulesForViews specimenRules;
    // Declared last and so destroyed first: the views disappear while the controllers they are
    // bound to still exist. A controller added below this line would break that order.
    QQmlApplicationEngine engine;

    // Everything the views look up is in place when this returns; the caller loads the document
    // afterwards, so its first bindings already find the controllers and image providers.
    ViewShell()
    {
        AppServices::install(engine, {&model, nullptr, &matcher, &doctor, &compare, &print, &settings, &connector,
                                      &commandLine, &specimenRules, QString(), &theme, &licences});
        auto* previewProvider = new Kernova::PrintPreviewImageProvider();  // owned by the engine
        engine.addImageProvider(QStringLiteral("printpreview"), previewProvider);
        // Engine and print controller share this one provider. The engine deletes it, so the
        // controller must not.
        print.setPreviewProvider(previewProvider);
        engine.addImageProvider(QString::fromLatin1(MatcherShownImageProvider::kProviderId),
                                new MatcherShownImageProvider);
    }
};

// Gives 0 for a good pass and 1 for a failed one, which main() adds up. Each pass builds a new
// shell, so the theme, size and open views of one cannot leak into the next.
int runPass(const Pass& pass, const QString& outDir)
{
    ViewShell shell;
    QQmlApplicationEngine& engine = shell.engine;

    // Cleared after the shell is built, so only messages from loading the document onwards count
    // against this pass.
    g_warnings.clear();
    engine.load(QUrl(QStringLiteral("qrc:/Kernova/Views/AppWindow.qml")));
    if (engine.rootObjects().isEmpty()) {
        std::fprintf(stderr, "%s: the main window did not load\n", pass.name);
        return 1;
    }
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().first());
    if (!window) {
        std::fprintf(stderr, "%s: the root object is not a window\n", pass.name);
        return 1;
    }

    // Set before the first picture, with the settling time below covering the change of colours
    // too.
    if (!evaluate(window, QStringLiteral("Theme.setPreset(\"%1\")").arg(QLatin1String(pass.preset)), pass.name))
        return 1;
    // The minimum is replaced first, so a larger one from the document does not conflict with the
    // requested size.
    if (pass.width > 0 && pass.height > 0) {
        window->setMinimumSize(QSize(pass.width, pass.height));
        window->resize(pass.width, pass.height);
    }

    // A window that is not exposed may not have rendered anything yet, so the pictures wait for
    // this, for up to five seconds.
    if (!waitExposed(window, 5000)) {
        std::fprintf(stderr, "%s: the window was never exposed\n", pass.name);
        return 1;
    }
    processFor(600); // let the theme and layout animations settle

    // The pass "light" writes "appwindow-light.png"; its second picture adds the view's name, as
    // in "appwindow-light-batch-warning.png".
    if (!grabTo(window, outDir + QStringLiteral("/appwindow-%1.png").arg(QLatin1String(pass.name)), pass.name))
        return 1;

    // Every hosted view loads (without opening), then one is shown.
    if (!evaluate(window, QStringLiteral("modalHosts.forEach(function(h) { h.preload() })"), pass.name))
        return 1;
    // Run only after the plain picture is saved, since the opened view would cover the window.
    if (!evaluate(window, QString::fromLatin1(pass.overlayScript), pass.name))
        return 1;
    // A fixed wait for the view to open and its animation to end; photographEveryView() asks the
    // view's host instead.
    processFor(600);
    if (!grabTo(window, outDir + QStringLiteral("/appwindow-%1-%2.png").arg(QLatin1String(pass.name), QLatin1String(pass.overlayName)),
                pass.name))
        return 1;

    // Qt's own notes about the session (XDG runtime folder, tray support)
    // are not faults of the views; every diagnostic naming a document is,
    // warnings and errors alike (a TypeError in a handler is reported as a
    // warning naming the document).
    QStringList qmlWarnings;
    for (const QString& w : std::as_const(g_warnings)) {
        if (w.contains(QLatin1String("qrc:/")) || w.contains(QLatin1String("qml:")) || w.contains(QLatin1String(".qml")))
            qmlWarnings << w;
    }
    // Judged at the end, so messages from loading, preloading and opening the view all count. One
    // or many, they make a single failure.
    if (!qmlWarnings.isEmpty()) {
        std::fprintf(stderr, "%s: QML warnings or errors:\n", pass.name);
        for (const QString& w : std::as_const(qmlWarnings))
            std::fprintf(stderr, "  %s\n", qPrintable(w));
        return 1;
    }
    return 0;
}


// Every view the main window hosts, opened one after the other in one
// window per theme and photographed at 1600x1000 as `view-<theme>-<name>.png`,
// so two builds can be compared picture by picture. `host` is the hosting
// item's id; the picture is taken once its view has loaded.
struct HostedView
{
    // Ends up in the picture's file name, so it must be unique in the table.
    const char* name;
    const char* host;
    // Must open the view of `host`, because the loop waits for that item's isOpen.
    const char* script;
};

// Views sharing a host, such as doctor-0 to doctor-2, differ in the argument that the script
// passes. To add a view, add a row; the loop in photographEveryView() needs no change.
const HostedView kHostedViews[] = {
    {"family-detail", "familyDetailModal", "openFamilyDetails(0, 0)"},
    {"doctor-0", "fontDoctorModal", "fontDoctorModal.show(function(v) { v.open(0) })"},
    {"doctor-1", "fontDoctorModal", "fontDoctorModal.show(function(v) { v.open(1) })"},
    {"doctor-2", "fontDoctorModal", "fontDoctorModal.show(function(v) { v.open(2) })"},
    {"matcher", "fontMatcherModal", "fontMatcherModal.show(function(v) { v.open() })"},
    {"compare", "compareStudioModal", "openCompareStudio()"},
    {"print", "printStudioModal", "printStudioModal.show(function(v) { v.openForSelectedFonts() })"},
    {"foundry-index", "designerFoundryStudioModal", "openDesignerFoundryIndex(0)"},
    {"designer-index", "designerFoundryStudioModal", "openDesignerFoundryIndex(1)"},
    {"missing-fonts", "missingFontsModal", "missingFontsModal.open()"},
    {"collection-settings", "tagSettingsModal",
     "tagSettingsModal.show(function(v) { v.openForCollection(\"c1\", \"Work\", \"#3b82f6\") })"},
    {"tag-manager", "tagManagerModal", "tagManagerModal.show(function(v) { v.open() })"},
    {"timed-activation", "timedActivationModal",
     "timedActivationModal.show(function(v) { v.openForFont(0, \"Sans\", \"/home/me/Sans.ttf\") })"},
    {"licence-notes", "fontLicenseNotesModal", "openFontLicense(0, \"Sans\", \"/home/me/Sans.ttf\", \"\")"},
    {"font-notes", "fontNotesModal", "openFontNotes(0, \"Sans\", \"/home/me/Sans.ttf\")"},
    {"settings-0", "settingsModal", "openSettings(0)"},
    {"settings-1", "settingsModal", "openSettings(1)"},
    {"settings-2", "settingsModal", "openSettings(2)"},
    {"settings-3", "settingsModal", "openSettings(3)"},
    {"settings-4", "settingsModal", "openSettings(4)"},
    {"settings-5", "settingsModal", "openSettings(5)"},
    {"settings-6", "settingsModal", "openSettings(6)"},
    {"settings-7", "settingsModal", "openSettings(7)"},
    {"shortcuts", "keyboardShortcutsModal", "openShortcutSheet()"},
    {"update-details", "updateDetailsModal", "updateDetailsModal.show(function(v) { v.open() })"},
    {"import", "fontImportModal",
     "fontImportModal.show(function(v) { v.openForZip(\"/home/me/Downloads/Sans Pack 1.1.zip\") })"},
    {"sync-report", "syncReportModal",
     "syncReportModal.show(function(v) { v.open(3, 1, \"/home/me/report.json\") })"},
    {"account-switch", "accountSwitchModal",
     "accountSwitchModal.show(function(v) { v.open(\"ann@example.org\", \"bob@example.org\", \"/home/me/snap\") })"},
    {"first-login-sync", "firstLoginCloudSyncModal", "firstLoginCloudSyncModal.show(function(v) { v.open({}) })"},
    {"cloud-diff", "cloudSyncDiffModal", "cloudSyncDiffModal.show(function(v) { v.open({}) })"},
    {"uninstall", "systemFontUninstallDialog",
     "systemFontUninstallDialog.show(function(v) { v.openForFont(0, \"Uninstall Mono\", false, \"\") })"},
    {"batch-warning", "batchOperationWarningDialog",
     "batchOperationWarningDialog.show(function(v) { v.openForBatch(412, true) })"},
};

// A script error counts as false and is not printed, because this is polled while a view may still
// be loading. evaluate() is the one that reports errors.
bool isTrue(QQuickWindow* window, const QString& script)
{
    QQmlExpression expression(qmlContext(window), window, script);
    const QVariant value = expression.evaluate();
    return !expression.hasError() && value.toBool();
}

// Returns the number of failures over both themes. One window serves all views of a theme, so each
// view is closed before the next opens; a view that fails is counted and the loop goes on with the
// next.
int photographEveryView(const QString& outDir)
{
    int failures = 0;
    for (const char* preset : {"light", "dark"}) {
        const std::string passName = std::string("views-") + preset;
        ViewShell shell;
        QQmlApplicationEngine& engine = shell.engine;
        g_warnings.clear();
        engine.load(QUrl(QStringLiteral("qrc:/Kernova/Views/AppWindow.qml")));
        // Null both when nothing loaded and when the root object is not a window, so one test
        // covers the two.
        auto* window = engine.rootObjects().isEmpty() ? nullptr : qobject_cast<QQuickWindow*>(engine.rootObjects().first());
        if (!window) {
            std::fprintf(stderr, "%s: the main window did not load\n", passName.c_str());
            ++failures;
            continue;
        }
        // Without the theme the pictures would be of the wrong one, so this gives up at once; the
        // 1 counts this failure on top of the earlier ones.
        if (!evaluate(window, QStringLiteral("Theme.setPreset(\"%1\")").arg(QLatin1String(preset)), passName.c_str()))
            return failures + 1;
        window->setMinimumSize(QSize(1600, 1000));
        window->resize(1600, 1000);
        if (!waitExposed(window, 5000)) {
            std::fprintf(stderr, "%s: the window was never exposed\n", passName.c_str());
            ++failures;
            continue;
        }
        processFor(600);
        for (const HostedView& view : kHostedViews) {
            const std::string name = passName + "-" + view.name;
            // A script that fails cannot open its view, so the wait of up to 20 seconds is
            // skipped.
            if (!evaluate(window, QString::fromLatin1(view.script), name.c_str())) {
                ++failures;
                continue;
            }
            // For the host settingsModal this reads "settingsModal.view !== null &&
            // settingsModal.isOpen": the view has been created and is also showing.
            const QString loaded = QStringLiteral("%1.view !== null && %1.isOpen").arg(QLatin1String(view.host));
            QElapsedTimer timer;
            timer.start();
            while (!isTrue(window, loaded) && timer.elapsed() < 20000)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            // Asked again because the loop above also ends on its timeout.
            if (!isTrue(window, loaded)) {
                std::fprintf(stderr, "%s: the view did not open\n", name.c_str());
                ++failures;
                continue;
            }
            processFor(800); // opening animations
            // A failed picture is counted without leaving the round, so the view is still closed
            // below and does not stand in the next picture.
            if (!grabTo(window, outDir + QStringLiteral("/view-%1-%2.png").arg(QLatin1String(preset), QLatin1String(view.name)),
                        name.c_str()))
                ++failures;
            evaluate(window, QStringLiteral("%1.close()").arg(QLatin1String(view.host)), name.c_str());
            timer.restart();
            // Closing may be animated, so isOpen is polled for up to ten seconds before the fixed
            // wait.
            while (isTrue(window, QStringLiteral("%1.isOpen").arg(QLatin1String(view.host))) && timer.elapsed() < 10000)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            processFor(600); // closing animations
        }
        QStringList qmlWarnings;
        // The list was cleared once for the theme, so it covers the load and all views together
        // and adds at most one failure.
        for (const QString& w : std::as_const(g_warnings)) {
            if (w.contains(QLatin1String("qrc:/")) || w.contains(QLatin1String("qml:")) || w.contains(QLatin1String(".qml")))
                qmlWarnings << w;
        }
        if (!qmlWarnings.isEmpty()) {
            std::fprintf(stderr, "%s: QML warnings or errors:\n", passName.c_str());
            for (const QString& w : std::as_const(qmlWarnings))
                std::fprintf(stderr, "  %s\n", qPrintable(w));
            ++failures;
        }
    }
    return failures;
}

} // namespace

// Runs the named passes, then each dialog in both themes and two sizes, then every hosted view. A
// failed pass does not stop the others, so one run shows all the failures; only an unregistered
// font ends it early.
int main(int argc, char** argv)
{
    // Without a display or a chosen platform Qt renders offscreen, so the program also runs on a
    // build machine. It must come before QApplication, which reads the variable when constructed;
    // a platform set by the user is kept.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The default location of QSettings is built from these two names, so they are set before any
    // controller exists.
    QApplication::setApplicationName(QStringLiteral("Kernova"));
    QApplication::setOrganizationName(QStringLiteral("Kernova"));
    // Qt Quick Controls fixes its style when first loaded, so this has to come before any document
    // is loaded.
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    // Installed once for the whole run; each pass separates its own messages by clearing
    // g_warnings.
    g_previousHandler = qInstallMessageHandler(collectWarnings);

    for (const char* file : {"PlusJakartaSans-Regular.ttf", "PlusJakartaSans-Medium.ttf",
                             "PlusJakartaSans-SemiBold.ttf", "PlusJakartaSans-Bold.ttf",
                             "MaterialIconsOutlined-Regular.otf"}) {
        // addApplicationFont() gives -1 on failure. Going on would draw the text in a substitute
        // font and make the pictures useless for comparison, so the run stops.
        if (QFontDatabase::addApplicationFont(QStringLiteral(":/Assets/Fonts/") + QLatin1String(file)) < 0) {
            std::fprintf(stderr, "font %s did not register\n", file);
            return 1;
        }
    }
    // Needs the fonts registered above; the family name must be the one stored in those files.
    QApplication::setFont(QFont(QStringLiteral("Plus Jakarta Sans")));

    // The folder is fixed when the program is built, through this macro.
    const QString outDir = QStringLiteral(KERNOVA_SCREENSHOT_DIR);
    QDir().mkpath(outDir);

    int failures = 0;
    // These rows leave out width and height, which stay 0, so the window keeps the document's own
    // size.
    const Pass passes[] = {
        {"light", "light", "batch-warning", "batchOperationWarningDialog.show(function(v) { v.openForBatch(412, true) })"},
        {"dark", "dark", "shortcuts", "openShortcutSheet()"},
        {"import", "light", "import-modal",
         "fontImportModal.show(function(v) { v.openForZip(\"/home/me/Downloads/Sans Pack 1.1.zip\") })"},
        {"library", "dark", "library-settings", "openSettings(1)"},
        {"uninstall", "light", "uninstall-dialog",
         "systemFontUninstallDialog.show(function(v) { v.openForFont(0, \"Uninstall Mono\", false, \"\") })"},
    };
    for (const Pass& pass : passes)
        failures += runPass(pass, outDir);

    // Every dialog in both themes, at the smallest window and a large one.
    struct Dialog {
        const char* name;
        const char* script;
    };
    const Dialog dialogs[] = {
        {"settings", "openSettings(0)"},
        {"shortcuts", "openShortcutSheet()"},
        {"foundry-index", "openDesignerFoundryIndex(0)"},
        {"import", "fontImportModal.show(function(v) { v.openForZip(\"/home/me/Downloads/Sans Pack 1.1.zip\") })"},
        {"uninstall", "systemFontUninstallDialog.show(function(v) { v.openForFont(0, \"Uninstall Mono\", false, \"\") })"},
        {"batch-warning", "batchOperationWarningDialog.show(function(v) { v.openForBatch(412, true) })"},
    };
    const std::pair<int, int> sizes[] = {{1080, 700}, {1600, 1000}};
    std::vector<std::string> names;
    // The 4 is two themes times two sizes: six dialogs make 24 names, so the vector does not grow
    // in the loop.
    names.reserve(std::size(dialogs) * 4);
    for (const Dialog& dialog : dialogs) {
        for (const char* preset : {"light", "dark"}) {
            for (const auto& [w, h] : sizes) {
                // The name has theme and size but no dialog, as in "light-1080x700". The dialog
                // comes in through the overlay part, giving
                // "appwindow-light-1080x700-settings.png", while the picture without it is written
                // again for each dialog.
                names.push_back(std::string(preset) + "-" + std::to_string(w) + "x" + std::to_string(h));
                // Borrows the text of the string just stored, which stays in `names` while the
                // pass runs.
                Pass pass{names.back().c_str(), preset, dialog.name, dialog.script, w, h};
                failures += runPass(pass, outDir);
            }
        }
    }
    failures += photographEveryView(outDir);
    // The count itself is not returned, as many systems keep only the low eight bits of an exit
    // status and 256 failures would then read as success.
    return failures == 0 ? 0 : 1;
}
