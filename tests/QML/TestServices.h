#pragma once

// The services the view tests and the screenshot tool hand the program's
// controllers, built the way the composition root builds them (through
// app/ControllerServices). The runs keep them under a home of their own:
// HOME and the XDG folders point into the build folder (qml.cmake).

#include "connectors/HostServices.h"
#include "doctor/FontDoctorController.h"
#include "render/SpecimenEngines.h"
#include "settings/SettingsServices.h"

namespace Kernova {
class FontDatabase;
class FontMatcherEngine;
}  // namespace Kernova

namespace TestServices {

// The run's specimen renderers.
Kernova::SpecimenEngines& specimenEngines();
Kernova::DoctorServices doctor();
SettingsServices settings();
HostServices host();

// The matcher's engine and the database it matches against. The run's one
// engine, made at the first call, as the program makes one.
Kernova::FontMatcherEngine& matcherEngine();
Kernova::FontDatabase& database();

}  // namespace TestServices
