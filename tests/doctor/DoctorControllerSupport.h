/*
 * Builds the DoctorServices that a test hands to a FontDoctorController. The callbacks made by
 * services() share the rig's rows, opened and revealed lists, so a test fills the catalogue
 * through the rig, acts on the controller and then reads what it tried to open or show. Files go
 * under the rig's own root.
 */
#pragma once

// A doctor controller on private folders and a catalogue given by the test,
// with the desktop's opener and file manager recorded instead of called.

#include "doctor/FontDoctorController.h"
#include "tests/support/TestEnvironment.h"

#include <QStringList>

#include <filesystem>
#include <memory>
#include <mutex>
#include <vector>

namespace Kernova::Test {

struct DoctorRig {
    std::filesystem::path root = makeTempDir("doctor");
    // Depends on root being declared first, since members are initialised in declaration order.
    std::filesystem::path data = root / "data";
    std::shared_ptr<std::vector<DbFontRecord>> rows = std::make_shared<std::vector<DbFontRecord>>();
    std::shared_ptr<QStringList> opened = std::make_shared<QStringList>();
    std::shared_ptr<QStringList> revealed = std::make_shared<QStringList>();

    // The default delay is ten minutes, longer than a test lasts; pass 0 to let loading start at
    // once.
    DoctorServices services(int populationDelayMs = 600000)
    {
        DoctorServices s;
        s.library = std::make_shared<DataFolderDoctorLink>(data);
        auto catalogue = rows;
        // Holds the shared pointer, not the rig, and copies the rows at call time, so later
        // changes are seen.
        s.catalogueRows = [catalogue](std::vector<DbFontRecord>& out) {
            out = *catalogue;
            return true;
        };
        s.stateFile = data / "doctor_state.json";
        auto openedList = opened;
        s.openUrl = [openedList](const QUrl& url) {
            openedList->append(url.toLocalFile());
            return true;
        };
        auto revealedList = revealed;
        s.reveal.showItems = [revealedList](const QList<QUrl>& items, std::function<void(bool)> done) {
            for (const QUrl& u : items)
                revealedList->append("select:" + u.toLocalFile());
            done(true);
        };
        s.reveal.openFolder = [revealedList](const QUrl& folder) {
            revealedList->append("folder:" + folder.toLocalFile());
            return true;
        };
        s.populationDelayMs = populationDelayMs;
        return s;
    }

    std::filesystem::path reportsFolder() const { return data / "Reports"; }
};

}  // namespace Kernova::Test
