#pragma once

// The program's objects as the views reach them: the singleton "App" of the
// QML module Kernova (App.catalogModel, App.settingsCtrl, ...). The
// composition root installs one per engine before the engine's first
// document loads; the views read typed members, so the linter knows each
// member's class and a misspelt one fails the build's lint.

#include <QObject>
#include <QString>

class CommandLineSwitches;
class FontActivatorController;
class FontCatalogModel;
class FontCompareController;
class FontDoctorController;
class FontLicenseStore;
class FontMatcherController;
class FontSettingsController;
class HostConnectorController;
class QQmlEngine;
class SpecimenRulesForViews;
class Theme;

namespace Kernova {
class SpecimenPrintController;
}  // namespace Kernova

class AppServices : public QObject {
    Q_OBJECT
    Q_MOC_INCLUDE("activation/FontActivatorController.h")
    Q_MOC_INCLUDE("app/CommandLine.h")
    Q_MOC_INCLUDE("app/SpecimenRulesForViews.h")
    Q_MOC_INCLUDE("catalog/FontCatalogModel.h")
    Q_MOC_INCLUDE("connectors/HostConnectorController.h")
    Q_MOC_INCLUDE("doctor/FontDoctorController.h")
    Q_MOC_INCLUDE("matcher/FontMatcherController.h")
    Q_MOC_INCLUDE("print/FontCompareController.h")
    Q_MOC_INCLUDE("print/SpecimenPrintController.h")
    Q_MOC_INCLUDE("settings/FontSettingsController.h")
    Q_PROPERTY(FontCatalogModel* catalogModel READ catalogModel CONSTANT)
    Q_PROPERTY(FontActivatorController* activatorCtrl READ activatorCtrl CONSTANT)
    Q_PROPERTY(FontMatcherController* matcherCtrl READ matcherCtrl CONSTANT)
    Q_PROPERTY(FontDoctorController* doctorCtrl READ doctorCtrl CONSTANT)
    Q_PROPERTY(FontCompareController* compareCtrl READ compareCtrl CONSTANT)
    Q_PROPERTY(Kernova::SpecimenPrintController* printCtrl READ printCtrl CONSTANT)
    Q_PROPERTY(FontSettingsController* settingsCtrl READ settingsCtrl CONSTANT)
    Q_PROPERTY(HostConnectorController* hostConnectorCtrl READ hostConnectorCtrl CONSTANT)
    Q_PROPERTY(CommandLineSwitches* commandLine READ commandLine CONSTANT)
    Q_PROPERTY(SpecimenRulesForViews* specimenRules READ specimenRules CONSTANT)
    Q_PROPERTY(QString qtVersion READ qtVersion CONSTANT)
    Q_PROPERTY(QString splashGifSource READ splashGifSource CONSTANT)
public:
    // What one engine's documents reach. The objects stay their owner's and
    // must outlive the engine; a member left null is absent for this engine
    // (the splash engine has only the catalogue). `theme` and `licences`
    // back the singletons Theme and FontLicenseStore (null: the process's
    // theme, and a licence store of the engine's own).
    struct Members {
        FontCatalogModel* catalogModel = nullptr;
        FontActivatorController* activatorCtrl = nullptr;
        FontMatcherController* matcherCtrl = nullptr;
        FontDoctorController* doctorCtrl = nullptr;
        FontCompareController* compareCtrl = nullptr;
        Kernova::SpecimenPrintController* printCtrl = nullptr;
        FontSettingsController* settingsCtrl = nullptr;
        HostConnectorController* hostConnectorCtrl = nullptr;
        CommandLineSwitches* commandLine = nullptr;
        SpecimenRulesForViews* specimenRules = nullptr;
        QString splashGifSource;
        Theme* theme = nullptr;
        FontLicenseStore* licences = nullptr;
    };

    // Gives `engine`'s documents `members`, replacing what it had; the
    // answer belongs to the engine.
    static AppServices* install(QQmlEngine& engine, const Members& members);
    // `engine`'s services; an engine with none installed gets an empty set.
    static AppServices* of(QQmlEngine* engine);

    // The members as installed. Changing one is for a test that stands a
    // fake in before the documents that read it are created: the views read
    // each member once (they are constant to QML).
    Members& members() { return m_members; }
    const Members& members() const { return m_members; }

    FontCatalogModel* catalogModel() const { return m_members.catalogModel; }
    FontActivatorController* activatorCtrl() const { return m_members.activatorCtrl; }
    FontMatcherController* matcherCtrl() const { return m_members.matcherCtrl; }
    FontDoctorController* doctorCtrl() const { return m_members.doctorCtrl; }
    FontCompareController* compareCtrl() const { return m_members.compareCtrl; }
    Kernova::SpecimenPrintController* printCtrl() const { return m_members.printCtrl; }
    FontSettingsController* settingsCtrl() const { return m_members.settingsCtrl; }
    HostConnectorController* hostConnectorCtrl() const { return m_members.hostConnectorCtrl; }
    CommandLineSwitches* commandLine() const { return m_members.commandLine; }
    SpecimenRulesForViews* specimenRules() const { return m_members.specimenRules; }
    QString qtVersion() const;
    QString splashGifSource() const { return m_members.splashGifSource; }

    // The objects behind the singletons Theme and FontLicenseStore of
    // `engine`'s documents.
    static Theme* themeOf(QQmlEngine* engine);
    static FontLicenseStore* licencesOf(QQmlEngine* engine);

private:
    explicit AppServices(QQmlEngine* engine);
    Members m_members;
};
