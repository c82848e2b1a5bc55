#pragma once

// The program's C++ classes as the views know them: the QML module Kernova.
// The classes live in libraries that know nothing of QML, so they are named
// here, once, as foreign types. From these declarations the build writes
// the module's type description, which the linter checks every member use
// in the views against.
//
// - App: the program's objects (app/AppServices), a singleton per engine;
// - Theme and FontLicenseStore: singletons of their own;
// - the controllers and the catalogue model: the types of App's members,
//   which only the program makes.

#include "activation/FontActivatorController.h"
#include "app/AppServices.h"
#include "app/CommandLine.h"
#include "app/SpecimenRulesForViews.h"
#include "app/Theme.h"
#include "catalog/FontCatalogModel.h"
#include "catalog/organisation/FontLicenseStore.h"
#include "connectors/HostConnectorController.h"
#include "doctor/FontDoctorController.h"
#include "matcher/FontMatcherController.h"
#include "print/FontCompareController.h"
#include "print/SpecimenPrintController.h"
#include "settings/FontSettingsController.h"

#include <QAbstractListModel>
#include <QJSEngine>
#include <QQmlEngine>
#include <QtQml/qqmlregistration.h>

// The engine's services stay with the engine (they are its child), so QML
// never takes them over.
template <typename T>
T* keptByCpp(T* object)
{
    if (object)
        QJSEngine::setObjectOwnership(object, QJSEngine::CppOwnership);
    return object;
}

struct AppSingleton {
    Q_GADGET
    QML_FOREIGN(AppServices)
    QML_NAMED_ELEMENT(App)
    QML_SINGLETON
public:
    static AppServices* create(QQmlEngine* engine, QJSEngine*) { return keptByCpp(AppServices::of(engine)); }
};

struct ThemeSingleton {
    Q_GADGET
    QML_FOREIGN(Theme)
    QML_NAMED_ELEMENT(Theme)
    QML_SINGLETON
public:
    static Theme* create(QQmlEngine* engine, QJSEngine*) { return keptByCpp(AppServices::themeOf(engine)); }
};

struct FontLicenseStoreSingleton {
    Q_GADGET
    QML_FOREIGN(FontLicenseStore)
    QML_NAMED_ELEMENT(FontLicenseStore)
    QML_SINGLETON
public:
    static FontLicenseStore* create(QQmlEngine* engine, QJSEngine*)
    {
        return keptByCpp(AppServices::licencesOf(engine));
    }
};

// The list models' bases, which this Qt's own modules do not describe: a
// catalogue model is then a QObject to the linter (a Connections target).
struct AbstractItemModelBase {
    Q_GADGET
    QML_FOREIGN(QAbstractItemModel)
    QML_ANONYMOUS
};

struct AbstractListModelBase {
    Q_GADGET
    QML_FOREIGN(QAbstractListModel)
    QML_ANONYMOUS
};

#define KERNOVA_PROGRAM_MADE "made by the program: reach it through App"

struct FontCatalogModelType {
    Q_GADGET
    QML_FOREIGN(FontCatalogModel)
    QML_NAMED_ELEMENT(FontCatalogModel)
    QML_UNCREATABLE(KERNOVA_PROGRAM_MADE)
};

struct FontActivatorControllerType {
    Q_GADGET
    QML_FOREIGN(FontActivatorController)
    QML_NAMED_ELEMENT(FontActivatorController)
    QML_UNCREATABLE(KERNOVA_PROGRAM_MADE)
};

struct FontMatcherControllerType {
    Q_GADGET
    QML_FOREIGN(FontMatcherController)
    QML_NAMED_ELEMENT(FontMatcherController)
    QML_UNCREATABLE(KERNOVA_PROGRAM_MADE)
};

struct FontDoctorControllerType {
    Q_GADGET
    QML_FOREIGN(FontDoctorController)
    QML_NAMED_ELEMENT(FontDoctorController)
    QML_UNCREATABLE(KERNOVA_PROGRAM_MADE)
};

struct FontCompareControllerType {
    Q_GADGET
    QML_FOREIGN(FontCompareController)
    QML_NAMED_ELEMENT(FontCompareController)
    QML_UNCREATABLE(KERNOVA_PROGRAM_MADE)
};

struct SpecimenPrintControllerType {
    Q_GADGET
    QML_FOREIGN(Kernova::SpecimenPrintController)
    QML_NAMED_ELEMENT(SpecimenPrintController)
    QML_UNCREATABLE(KERNOVA_PROGRAM_MADE)
};

struct FontSettingsControllerType {
    Q_GADGET
    QML_FOREIGN(FontSettingsController)
    QML_NAMED_ELEMENT(FontSettingsController)
    QML_UNCREATABLE(KERNOVA_PROGRAM_MADE)
};

struct HostConnectorControllerType {
    Q_GADGET
    QML_FOREIGN(HostConnectorController)
    QML_NAMED_ELEMENT(HostConnectorController)
    QML_UNCREATABLE(KERNOVA_PROGRAM_MADE)
};

struct CommandLineSwitchesType {
    Q_GADGET
    QML_FOREIGN(CommandLineSwitches)
    QML_NAMED_ELEMENT(CommandLineSwitches)
    QML_UNCREATABLE(KERNOVA_PROGRAM_MADE)
};

struct SpecimenRulesForViewsType {
    Q_GADGET
    QML_FOREIGN(SpecimenRulesForViews)
    QML_NAMED_ELEMENT(SpecimenRulesForViews)
    QML_UNCREATABLE(KERNOVA_PROGRAM_MADE)
};
