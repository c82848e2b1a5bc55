// Helper process for the killed-save test: an engine that saves its active
// fonts for ever, alternating between 2000 and 3000 persisted paths.
#include "activation/FontActivator.h"

#include <QCoreApplication>

#include <string>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    FontActivator engine(Kernova::ActivationServices{});
    std::unordered_set<std::string> small, large;
    for (int i = 0; i < 3000; ++i) {
        const std::string path = "/fonts/library/Family " + std::to_string(i) + "/Face-Regular.ttf";
        large.insert(path);
        if (i < 2000)
            small.insert(path);
    }
    for (unsigned long i = 0;; ++i) {
        engine.setPersistedPathsForTest(i % 2 ? large : small);
        engine.saveActiveFonts();
    }
}
