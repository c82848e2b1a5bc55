// Qt Quick Test runner for the views. Besides the engine set-up it offers
// the tests:
// - the module Kernova as the program has it (App, Theme, FontLicenseStore),
//   with App's members set for every engine to real controllers of the
//   runner's own, so a view a test gives nothing else reads the program's
//   defaults;
// - the program's controller classes as creatable QML types (module
//   "Kernova.Controllers"): an object of one takes its place in App for
//   the engine that makes it, from its creation until it goes, so a test
//   gives a view a fake (the real class with members overridden in QML) or
//   a real controller of its own, and a call to a member the class lacks
//   fails the test;
// - NetworkDriver and TestFiles (same module): the Google Fonts transfers
//   taken offline and back, and a file removed;
// - a failed run on any warning or error of the QML engine, including
//   errors thrown inside signal handlers, which the engine only reports.
#include "activation/FontActivator.h"
#include "activation/FontActivatorController.h"
#include "app/ActivationLink.h"
#include "app/AppServices.h"
#include "app/CommandLine.h"
#include "app/ProgramCatalogServices.h"
#include "app/SpecimenRulesForViews.h"
#include "app/Theme.h"
#include "catalog/FontCatalogModel.h"
#include "catalog/organisation/FontLicenseStore.h"
#include "connectors/HostConnectorController.h"
#include "doctor/FontDoctorController.h"
#include "google/OfflineState.h"
#include "matcher/FontMatcherController.h"
#include "matcher/MatcherShownImageProvider.h"
#include "platform/DataPaths.h"
#include "print/FontCompareController.h"
#include "print/PrintPreviewImageProvider.h"
#include "print/SpecimenPrintController.h"
#include "settings/FontSettingsController.h"
#include "tests/QML/TestServices.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QMutex>
#include <QPointer>
#include <QQmlParserStatus>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlError>
#include <QQuickImageProvider>
#include <QUrlQuery>
#include <QSaveFile>
#include <QStringList>
#include <QUrl>
#include <QtQuickTest>
#include <cstdio>
#include <memory>
#include <type_traits>

namespace {

QString localPath(const QString& path)
{
    if (path.startsWith(QLatin1String("file:"), Qt::CaseInsensitive))
        return QUrl(path).toLocalFile();
    return path;
}

// Diagnostics of the QML engine (binding and handler errors, failed
// loads, unknown signal handlers), from every engine of the run. Qt Quick
// Test only prints them; the run fails on them at the end. Taken from the
// engines' own signal, as Qt Quick Test replaces any message handler when
// its logging starts.
QMutex g_qmlProblemsMutex;
QStringList g_qmlProblems;

void recordQmlProblems(const QList<QQmlError>& errors)
{
    QMutexLocker lock(&g_qmlProblemsMutex);
    for (const QQmlError& error : errors) {
        // The specimen stand-in answers "t=Missing" with no image on purpose
        // (the preview's missing-glyph state), and Qt reports every such
        // answer; nothing else is let through.
        const QString text = error.toString();
        if (text.contains(QLatin1String("Failed to get image from provider: image://fontspecimen/"))
            && text.contains(QLatin1String("t=Missing")))
            continue;
        g_qmlProblems << text;
    }
}

} // namespace

// Writes and removes files a test makes (a hand-edited shortcut file, say),
// bypassing the controllers' own checks.
class TestFiles : public QObject
{
    Q_OBJECT
public:
    Q_INVOKABLE bool writeFile(const QString& path, const QString& text) const
    {
        const QString target = localPath(path);
        QDir().mkpath(QFileInfo(target).absolutePath());
        QSaveFile file(target);
        if (!file.open(QIODevice::WriteOnly))
            return false;
        file.write(text.toUtf8());
        return file.commit();
    }
    Q_INVOKABLE bool removeFile(const QString& path) const
    {
        const QString target = localPath(path);
        return !QFile::exists(target) || QFile::remove(target);
    }
};

// A controller of the program that stands in App for the engine that made
// it, from its creation (before any binding of the document reads App)
// until it goes; then the one it replaced, or the runner's own, is back.
template <typename Controller, Controller* AppServices::Members::*slot>
class InApp : public Controller, public QQmlParserStatus
{
public:
    // The catalogue model is given the services the program gives it; the
    // other controllers make their own.
    InApp()
        requires std::is_default_constructible_v<Controller>
    = default;
    InApp()
        requires std::is_same_v<Controller, FontCatalogModel>
        : Controller(programCatalogServices())
    {
    }
    // The runner's own controller of this kind, which App holds when no
    // test object stands in.
    static inline Controller* fallback = nullptr;

    InApp() = default;

protected:
    // For the kinds that are handed services: the controller's constructor
    // with them.
    struct Handed {};
    template <typename... Arguments>
    InApp(Handed, Arguments&&... arguments) : Controller(std::forward<Arguments>(arguments)...)
    {
    }

public:

    void classBegin() override
    {
        m_services = AppServices::of(qmlEngine(this));
        if (!m_services)
            return;
        m_replaced = m_services->members().*slot;
        m_services->members().*slot = this;
    }
    void componentComplete() override {}
    ~InApp() override
    {
        if (m_services && m_services->members().*slot == this)
            m_services->members().*slot = m_replaced ? m_replaced.data() : fallback;
    }

private:
    QPointer<AppServices> m_services;
    QPointer<Controller> m_replaced;
};

using CatalogInApp = InApp<FontCatalogModel, &AppServices::Members::catalogModel>;
class SettingsInApp : public InApp<FontSettingsController, &AppServices::Members::settingsCtrl>
{
public:
    SettingsInApp() : InApp(Handed{}, TestServices::settings()) {}
};
class ConnectorInApp : public InApp<HostConnectorController, &AppServices::Members::hostConnectorCtrl>
{
public:
    ConnectorInApp() : InApp(Handed{}, TestServices::host()) {}
};
class MatcherInApp : public InApp<FontMatcherController, &AppServices::Members::matcherCtrl>
{
public:
    MatcherInApp() : InApp(Handed{}, TestServices::matcherEngine(), TestServices::database()) {}
};
using CompareInApp = InApp<FontCompareController, &AppServices::Members::compareCtrl>;
class DoctorInApp : public InApp<FontDoctorController, &AppServices::Members::doctorCtrl>
{
public:
    DoctorInApp() : InApp(Handed{}, TestServices::doctor()) {}
};
class PrintInApp : public InApp<Kernova::SpecimenPrintController, &AppServices::Members::printCtrl>
{
public:
    PrintInApp() : InApp(Handed{}, TestServices::specimenEngines()) {}
};
using ActivatorInApp = InApp<FontActivatorController, &AppServices::Members::activatorCtrl>;

// Lets a view test take the process's Google Fonts transfers offline (as a
// run of transfers without an answer does) and back online.
class NetworkDriver : public QObject
{
    Q_OBJECT
public:
    Q_INVOKABLE void goOffline() const
    {
        for (int i = 0; i < Kernova::Google::OfflineState::kOfflineRun; ++i)
            Kernova::Google::offlineState().noteNoAnswer();
    }
    Q_INVOKABLE void goOnline() const { Kernova::Google::offlineState().noteAnswer(); }
};

// Stands in for the specimen provider: a solid picture of the asked height in
// the asked colour, or no picture when the text is "Missing".
class SpecimenStandIn : public QQuickImageProvider
{
public:
    SpecimenStandIn() : QQuickImageProvider(QQuickImageProvider::Image) {}

    QImage requestImage(const QString& id, QSize* size, const QSize&) override
    {
        const QUrlQuery query(id.section(QLatin1Char('?'), 1));
        if (QUrl::fromPercentEncoding(query.queryItemValue(QStringLiteral("t")).toUtf8()) == QLatin1String("Missing"))
            return {};
        const int h = std::max(1, query.queryItemValue(QStringLiteral("h")).toInt());
        QImage image(h * 3, h, QImage::Format_ARGB32_Premultiplied);
        image.fill(QColor(QUrl::fromPercentEncoding(query.queryItemValue(QStringLiteral("color")).toUtf8())));
        if (size)
            *size = image.size();
        return image;
    }
};

class QmlTestSetup : public QObject
{
    Q_OBJECT
public slots:
    void applicationAvailable()
    {
        const QString fonts = QStringLiteral(KERNOVA_SOURCE_ASSETS "/Fonts/");
        for (const char* name : {"PlusJakartaSans-Regular.ttf", "PlusJakartaSans-Medium.ttf",
                                 "PlusJakartaSans-SemiBold.ttf", "PlusJakartaSans-Bold.ttf",
                                 "MaterialIconsOutlined-Regular.otf"})
            QFontDatabase::addApplicationFont(fonts + QLatin1String(name));

        const char* uri = "Kernova.Controllers";
        qmlRegisterType<CatalogInApp>(uri, 1, 0, "FontCatalogModel");
        qmlRegisterType<SettingsInApp>(uri, 1, 0, "FontSettingsController");
        qmlRegisterType<FontLicenseStore>(uri, 1, 0, "FontLicenseStore");
        qmlRegisterType<ConnectorInApp>(uri, 1, 0, "HostConnectorController");
        qmlRegisterType<MatcherInApp>(uri, 1, 0, "FontMatcherController");
        qmlRegisterType<CompareInApp>(uri, 1, 0, "FontCompareController");
        qmlRegisterType<DoctorInApp>(uri, 1, 0, "FontDoctorController");
        qmlRegisterType<PrintInApp>(uri, 1, 0, "SpecimenPrintController");
        qmlRegisterType<ActivatorInApp>(uri, 1, 0, "FontActivatorController");
        qmlRegisterSingletonInstance(uri, 1, 0, "NetworkDriver", &m_network);
        qmlRegisterSingletonInstance(uri, 1, 0, "TestFiles", &m_files);

        m_defaults = std::make_unique<Defaults>();
        // The settings the views read when a test gives them no settings
        // controller of its own, at the program's defaults whatever an
        // earlier run stored.
        m_defaults->settings.setDefaultDuration(QStringLiteral("today"));
        m_defaults->settings.setScrollSpeed(1.2);
        m_defaults->settings.setSmoothScrolling(true);
        CatalogInApp::fallback = &m_defaults->catalog;
        SettingsInApp::fallback = &m_defaults->settings;
        ConnectorInApp::fallback = &m_defaults->connector;
        MatcherInApp::fallback = &m_defaults->matcher;
        CompareInApp::fallback = &m_defaults->compare;
        DoctorInApp::fallback = &m_defaults->doctor;
        PrintInApp::fallback = &m_defaults->print;
        ActivatorInApp::fallback = &m_defaults->activator;
    }

    void qmlEngineAvailable(QQmlEngine* engine)
    {
        AppServices::Members members;
        members.catalogModel = &m_defaults->catalog;
        members.settingsCtrl = &m_defaults->settings;
        members.hostConnectorCtrl = &m_defaults->connector;
        members.matcherCtrl = &m_defaults->matcher;
        members.compareCtrl = &m_defaults->compare;
        members.doctorCtrl = &m_defaults->doctor;
        members.printCtrl = &m_defaults->print;
        members.activatorCtrl = &m_defaults->activator;
        members.commandLine = &m_commandLine;
        members.specimenRules = &m_specimenRules;
        members.theme = &m_theme;
        members.licences = &m_licences;
        AppServices::install(*engine, members);
        connect(engine, &QQmlEngine::warnings, this, &recordQmlProblems);
        engine->addImageProvider(QStringLiteral("fontspecimen"), new SpecimenStandIn);
        engine->addImageProvider(QStringLiteral("printpreview"), new Kernova::PrintPreviewImageProvider);
        engine->addImageProvider(QString::fromLatin1(MatcherShownImageProvider::kProviderId),
                                 new MatcherShownImageProvider);
    }


private:
    // Made once the application object exists.
    struct Defaults {
        // The activation engine linked as the program links it, before the
        // catalogue, its first user.
        FontActivator& engine = Kernova::linkActivationEngine();
        FontCatalogModel catalog{programCatalogServices()};
        FontSettingsController settings{TestServices::settings()};
        HostConnectorController connector{TestServices::host()};
        FontMatcherController matcher{TestServices::matcherEngine(), TestServices::database()};
        FontCompareController compare;
        FontDoctorController doctor{TestServices::doctor()};
        Kernova::SpecimenPrintController print{TestServices::specimenEngines()};
        FontActivatorController activator{FontActivator::getInstance()};
    };
    std::unique_ptr<Defaults> m_defaults;
    TestFiles m_files;
    Theme m_theme;
    FontLicenseStore m_licences;
    CommandLineSwitches m_commandLine;
    SpecimenRulesForViews m_specimenRules;
    NetworkDriver m_network;
};

// The main window's tray icon needs the widgets application object, as in
// the program; the runner uses an application object that already exists.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QTEST_SET_MAIN_SOURCE_PATH
    QmlTestSetup setup;
    const int failures = quick_test_main_with_setup(argc, argv, "kernova_qml", QUICK_TEST_SOURCE_DIR, &setup);
    QMutexLocker lock(&g_qmlProblemsMutex);
    if (!g_qmlProblems.isEmpty()) {
        std::fprintf(stderr, "FAIL: %lld QML warning(s) or error(s) during the run:\n",
                     static_cast<long long>(g_qmlProblems.size()));
        for (const QString& problem : std::as_const(g_qmlProblems))
            std::fprintf(stderr, "  %s\n", qPrintable(problem));
        return failures > 0 ? failures : 1;
    }
    return failures;
}

#include "QmlTestMain.moc"
