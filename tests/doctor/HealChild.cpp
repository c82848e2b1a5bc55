// Helper process for the heal tests: restores the doctor's state from the
// file named first (its corruption records), heals every record through the
// controller's heal queue with the real repair, and exits when the queue
// drains. The test kills it half-way.
//
//   kernova_doctor_heal_child state.json data-folder
#include "doctor/FontDoctorController.h"

#include <QCoreApplication>
#include <QTimer>

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    QCoreApplication app(argc, argv);
    Kernova::DoctorServices services;
    services.library = std::make_shared<Kernova::DataFolderDoctorLink>(argv[2]);
    services.stateFile = argv[1];
    services.populationDelayMs = 0;
    services.repair = [](const std::string& path) { return Kernova::FontDoctorEngine::repairFont(path, true); };
    FontDoctorController doctor(services);
    bool started = false;
    QObject::connect(&doctor, &FontDoctorController::corruptionsChanged, &doctor, [&doctor, &started] {
        if (!started && !doctor.corruptions().isEmpty()) {
            started = true;
            doctor.autoHealAll();
        }
    });
    QObject::connect(&doctor, &FontDoctorController::healStatusTextChanged, &app, [&doctor] {
        if (doctor.healStatusText() == "All queued repairs completed.")
            QCoreApplication::quit();
    });
    return app.exec();
}
