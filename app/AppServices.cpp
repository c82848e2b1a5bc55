/*
 * Keeps one set of borrowed object pointers per QML engine, stored in a child object of that
 * engine. Lookups go through of(), which creates an empty set on demand, so install() can come
 * before or after a first lookup and overwrites what was there.
 */
#include "app/AppServices.h"

#include "activation/FontActivatorController.h"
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

#include <QQmlEngine>

AppServices::AppServices(QQmlEngine* engine) : QObject(engine) {}

AppServices* AppServices::install(QQmlEngine& engine, const Members& members)
{
    AppServices* services = of(&engine);
    services->m_members = members;
    return services;
}

AppServices* AppServices::of(QQmlEngine* engine)
{
    if (!engine)
        return nullptr;
    // One per engine, its child: found again by its class, gone with it.
    auto* services = engine->findChild<AppServices*>(QString(), Qt::FindDirectChildrenOnly);
    if (!services)
        services = new AppServices(engine);
    return services;
}

QString AppServices::qtVersion() const { return QString::fromLatin1(qVersion()); }

Theme* AppServices::themeOf(QQmlEngine* engine)
{
    // A null engine, or a set without a theme, falls back to the process-wide theme.
    AppServices* services = of(engine);
    return services && services->m_members.theme ? services->m_members.theme : Theme::instance();
}

FontLicenseStore* AppServices::licencesOf(QQmlEngine* engine)
{
    AppServices* services = of(engine);
    if (!services)
        return nullptr;
    // The store is made on first request and kept in the members, so later calls return the same
    // one. Being a child of the services object, it is deleted with the engine.
    if (!services->m_members.licences)
        services->m_members.licences = new FontLicenseStore(services);
    return services->m_members.licences;
}
