#include "app/MainEngine.h"

#include "activation/FontActivatorController.h"
#include "app/CommandLine.h"
#include "app/ImageProviderAlias.h"
#include "app/SpecimenRulesForViews.h"
#include "app/Theme.h"
#include "catalog/FontCatalogModel.h"
#include "catalog/organisation/FontLicenseStore.h"
#include "connectors/HostConnectorController.h"
#include "db/FontDatabase.h"
#include "doctor/FontDoctorController.h"
#include "google/GoogleFontCache.h"
#include "matcher/FontMatcherController.h"
#include "matcher/MatcherShownImageProvider.h"
#include "print/FontCompareController.h"
#include "print/PrintPreviewImageProvider.h"
#include "print/SpecimenPrintController.h"
#include "render/FontColorImageProvider.h"
#include "settings/FontSettingsController.h"

#include <QDir>
#include <QQmlContext>
#include <QQmlEngine>

void setUpMainEngine(QQmlEngine& engine, const MainEngineObjects& objects, const QString& appDir, QObject* owner)
{
    // QML modules come from the installed Qt and the program's resources,
    // never from the folder the executable happens to sit in.
    QStringList paths = engine.importPathList();
    paths.removeAll(appDir);
    paths.removeAll(QDir::cleanPath(appDir));
    engine.setImportPathList(paths);

    engine.addImageProvider(QStringLiteral("fontcolor"), objects.colorProvider);
    engine.addImageProvider(QStringLiteral("fontspecimen"), new ImageProviderAlias(objects.colorProvider));
    engine.addImageProvider(QStringLiteral("printpreview"), objects.previewProvider);
    engine.addImageProvider(QString::fromLatin1(MatcherShownImageProvider::kProviderId), new MatcherShownImageProvider);

    QQmlContext* root = engine.rootContext();
    root->setContextProperty(QStringLiteral("Theme"), Theme::instance());
    root->setContextProperty(QStringLiteral("catalogModel"), objects.catalogModel);
    root->setContextProperty(QStringLiteral("activatorCtrl"), objects.activator);
    root->setContextProperty(QStringLiteral("matcherCtrl"), objects.matcher);
    root->setContextProperty(QStringLiteral("doctorCtrl"), objects.doctor);
    root->setContextProperty(QStringLiteral("compareCtrl"), objects.compare);
    root->setContextProperty(QStringLiteral("printCtrl"), objects.print);
    root->setContextProperty(QStringLiteral("settingsCtrl"), objects.settings);
    root->setContextProperty(QStringLiteral("hostConnectorCtrl"), objects.hostConnector);
    auto* licences = new FontLicenseStore(owner);
    // The licence tier of a new record starts from the class the catalogue
    // stored for the file; a remote file is a Google font, open source.
    licences->setLicenceClassLookup([](const QString& path) {
        if (Kernova::Google::isRemoteAddress(path))
            return QStringLiteral("opensource");
        const auto rows = Kernova::FontDatabase::getInstance().getFontsByPaths({path.toStdString()});
        return rows.empty() ? QString() : QString::fromStdString(rows.front().licenseCategory);
    });
    root->setContextProperty(QStringLiteral("fontLicenseStore"), licences);
    root->setContextProperty(QStringLiteral("qtVersion"), QString::fromLatin1(qVersion()));
    // The view-opening switches are read by the shell's parser only.
    root->setContextProperty(QStringLiteral("commandLine"), new CommandLineSwitches(owner));
    // The default sample text, the specimen addresses and the font-kind words.
    root->setContextProperty(QStringLiteral("specimenRules"), new SpecimenRulesForViews(owner));
}
