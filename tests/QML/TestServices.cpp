/*
 * Most of these functions forward to ControllerServices. The specimen engines come from the render
 * tests' testSpecimenEngines() instead, and doctor() passes the layout they hold to its stores.
 * The matcher engine is a function-local static over database(), so each call returns the same
 * object.
 */
#include "tests/QML/TestServices.h"
#include "tests/render/TestSpecimenEngines.h"

#include "app/ControllerServices.h"
#include "db/FontDatabase.h"
#include "matcher/engine/FontMatcherEngine.h"

namespace TestServices {

Kernova::SpecimenEngines& specimenEngines()
{
    return Kernova::Test::testSpecimenEngines();
}

Kernova::DoctorServices doctor()
{
    return Kernova::DoctorServices::platformDefaults(ControllerServices::doctorStores(specimenEngines().layout));
}

SettingsServices settings()
{
    return ControllerServices::settings();
}

HostServices host()
{
    return ControllerServices::host();
}

Kernova::FontDatabase& database()
{
    return ControllerServices::database();
}

Kernova::FontMatcherEngine& matcherEngine()
{
    // Made after the database it reads, so it ends first.
    static Kernova::FontMatcherEngine engine(database());
    return engine;
}

}  // namespace TestServices
