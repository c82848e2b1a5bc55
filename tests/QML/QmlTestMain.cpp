// Qt Quick Test runner for the views. Besides the engine set-up it offers
// the tests:
// - the program's palette (app/Theme) as the context property "Theme", as
//   the shell gives it to every engine, and the program's licence store
//   as "fontLicenseStore", and the shell's command-line reader as
//   "commandLine", and the specimen rules as "specimenRules";
// - a stand-in for the settings controller's two text-file helpers, which
//   the shortcut store reads and writes its file through;
// - the program's own controller classes as QML types (module
//   "Kernova.Controllers"), so a test can give a view the real controllers
//   and a call to a member they lack fails the test;
// - a failed run on any warning or error of the QML engine, including
//   errors thrown inside signal handlers, which the engine only reports.
#include "app/CommandLine.h"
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

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QMutex>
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

class SettingsFileStandIn : public QObject
{
    Q_OBJECT
    // The settings the views read when a test gives them no settings
    // controller of its own, at the program's defaults.
    Q_PROPERTY(QString defaultDuration MEMBER m_defaultDuration CONSTANT)
    Q_PROPERTY(double scrollSpeed MEMBER m_scrollSpeed CONSTANT)
    Q_PROPERTY(bool smoothScrolling MEMBER m_smoothScrolling CONSTANT)
    Q_PROPERTY(QString configFolder READ configFolder CONSTANT)
public:
    using QObject::QObject;

    QString configFolder() const { return QString::fromStdString(Kernova::Platform::configDirectory().string()); }

    Q_INVOKABLE QString importThemeFromFile(const QString& path) const
    {
        QFile file(localPath(path));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll());
    }

    Q_INVOKABLE bool exportThemeToFile(const QString& path, const QString& text) const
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

private:
    QString m_defaultDuration = QStringLiteral("today");
    double m_scrollSpeed = 1.2;
    bool m_smoothScrolling = true;
};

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
        qmlRegisterType<FontCatalogModel>(uri, 1, 0, "FontCatalogModel");
        qmlRegisterType<FontSettingsController>(uri, 1, 0, "FontSettingsController");
        qmlRegisterType<FontLicenseStore>(uri, 1, 0, "FontLicenseStore");
        qmlRegisterType<HostConnectorController>(uri, 1, 0, "HostConnectorController");
        qmlRegisterType<FontMatcherController>(uri, 1, 0, "FontMatcherController");
        qmlRegisterType<FontCompareController>(uri, 1, 0, "FontCompareController");
        qmlRegisterType<FontDoctorController>(uri, 1, 0, "FontDoctorController");
        qmlRegisterType<Kernova::SpecimenPrintController>(uri, 1, 0, "SpecimenPrintController");
    }

    void qmlEngineAvailable(QQmlEngine* engine)
    {
        engine->rootContext()->setContextProperty(QStringLiteral("settingsCtrl"), &m_files);
        engine->rootContext()->setContextProperty(QStringLiteral("Theme"), &m_theme);
        engine->rootContext()->setContextProperty(QStringLiteral("fontLicenseStore"), &m_licences);
        engine->rootContext()->setContextProperty(QStringLiteral("commandLine"), &m_commandLine);
        engine->rootContext()->setContextProperty(QStringLiteral("specimenRules"), &m_specimenRules);
        engine->rootContext()->setContextProperty(QStringLiteral("networkDriver"), &m_network);
        connect(engine, &QQmlEngine::warnings, this, &recordQmlProblems);
        engine->addImageProvider(QStringLiteral("fontspecimen"), new SpecimenStandIn);
        engine->addImageProvider(QStringLiteral("printpreview"), new Kernova::PrintPreviewImageProvider);
        engine->addImageProvider(QString::fromLatin1(MatcherShownImageProvider::kProviderId),
                                 new MatcherShownImageProvider);
    }

private:
    SettingsFileStandIn m_files;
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
