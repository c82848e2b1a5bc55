#pragma once

// How the main engine is set up for the window's documents: its QML import
// paths, its image providers and every object its documents reach by name.
// The program and the card benchmark set their engines up with this one
// function, so a benchmark draws what users see.

#include <QString>

class FontActivatorController;
class FontCatalogModel;
class FontColorImageProvider;
class FontCompareController;
class FontDoctorController;
class FontMatcherController;
class FontSettingsController;
class HostConnectorController;
class QObject;
class QQmlEngine;

namespace Kernova {
class PrintPreviewImageProvider;
class SpecimenPrintController;
}  // namespace Kernova

// The process-wide objects the documents reach. The engine takes the two
// image providers over (the specimen provider stops and goes with it); the
// rest stay with the caller and must outlive the engine.
struct MainEngineObjects {
    FontCatalogModel* catalogModel = nullptr;
    FontActivatorController* activator = nullptr;
    FontMatcherController* matcher = nullptr;
    FontDoctorController* doctor = nullptr;
    FontCompareController* compare = nullptr;
    Kernova::SpecimenPrintController* print = nullptr;
    FontSettingsController* settings = nullptr;
    HostConnectorController* hostConnector = nullptr;
    FontColorImageProvider* colorProvider = nullptr;
    Kernova::PrintPreviewImageProvider* previewProvider = nullptr;
};

// Sets `engine` up: QML modules from the installed Qt and the resources
// only (never from `appDir`, the program's folder), the image providers
// "fontcolor", "fontspecimen", "printpreview" and the matcher's shown
// image, and the objects the documents reach through App (AppServices). Objects made here
// (the licence store, the command line, the specimen rules) belong to
// `owner`.
void setUpMainEngine(QQmlEngine& engine, const MainEngineObjects& objects, const QString& appDir, QObject* owner);
