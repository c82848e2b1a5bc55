#include "app/MainEngine.h"

#include "activation/FontActivatorController.h"
#include "app/AppServices.h"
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
    if (FontColorImageProvider* provider = objects.colorProvider) {
        // Its requests end while the engine's image reader runs, so it goes
        // with the engine; the catalogue and the settings, which outlive the
        // engine, forget it then.
        provider->stopWith(engine);
        QObject::connect(&engine, &QObject::destroyed, [model = objects.catalogModel, settings = objects.settings] {
            if (model)
                model->setImageProvider(nullptr);
            if (settings)
                settings->setImageProvider(nullptr);
        });
    }
    engine.addImageProvider(QStringLiteral("printpreview"), objects.previewProvider);
    engine.addImageProvider(QString::fromLatin1(MatcherShownImageProvider::kProviderId), new MatcherShownImageProvider);

    auto* licences = new FontLicenseStore(owner);
    // The licence tier of a new record starts from the class the catalogue
    // stored for the file; a remote file is a Google font, open source.
    licences->setLicenceClassLookup([](const QString& path) {
        if (Kernova::Google::isRemoteAddress(path))
            return QStringLiteral("opensource");
        const auto rows = Kernova::FontDatabase::getInstance().getFontsByPaths({path.toStdString()});
        return rows.empty() ? QString() : QString::fromStdString(rows.front().licenseCategory);
    });
    // What the documents reach, as the singletons App, Theme and
    // FontLicenseStore of the module Kernova.
    AppServices::Members members;
    members.catalogModel = objects.catalogModel;
    members.activatorCtrl = objects.activator;
    members.matcherCtrl = objects.matcher;
    members.doctorCtrl = objects.doctor;
    members.compareCtrl = objects.compare;
    members.printCtrl = objects.print;
    members.settingsCtrl = objects.settings;
    members.hostConnectorCtrl = objects.hostConnector;
    // The view-opening switches are read by the shell's parser only.
    members.commandLine = new CommandLineSwitches(owner);
    // The default sample text, the specimen addresses and the font-kind words.
    members.specimenRules = new SpecimenRulesForViews(owner);
    members.theme = Theme::instance();
    members.licences = licences;
    AppServices::install(engine, members);
}
