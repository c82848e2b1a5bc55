/*
 * Connects the font doctor to the organisation store and the catalogue model. The doctor asks for
 * folders through a link object that forwards to the store, and reports its file changes through
 * three callbacks that update the model. The store is held by reference and the model through a
 * guarded pointer, so only the model may go away first.
 */
#include "app/DoctorCatalogLink.h"

#include "library/organisation/CollectionStore.h"
#include "catalog/FontCatalogModel.h"
#include "doctor/FontDoctorController.h"

#include <QFileDialog>
#include <QPointer>
#include <QStringList>

namespace Kernova {

namespace {

class DoctorCatalogLink final : public DoctorLibraryLink {
public:
    explicit DoctorCatalogLink(CollectionStore& store) : m_store(store) {}

    std::string quarantineDirectory() override { return m_store.getQuarantineDirectory(); }
    std::string duplicatesDirectory() override { return m_store.getDuplicatesDirectory(); }
    std::string reportsDirectory() override { return m_store.getReportsDirectory(); }
    std::string managedFontsDirectory() override { return m_store.getManagedFontsDirectory(); }
    std::string quarantineLocation() override { return m_store.quarantineLocation(); }
    std::string duplicatesLocation() override { return m_store.duplicatesLocation(); }
    std::string reportsLocation() override { return m_store.reportsLocation(); }
    void setCustomDuplicatesDirectory(const std::string& path) override { m_store.setCustomDuplicatesDir(path); }
    bool isInternalStoragePath(const std::string& path) override { return m_store.isInternalStoragePath(path); }
    std::vector<std::string> watchedFolders() override { return m_store.getWatchedFolders(); }
    // Shows the folder picker without a parent window and returns only once it is closed. A
    // cancelled dialog gives an empty string.
    std::string browseForFolder(const std::string& initial, const std::string& title) override
    {
        return QFileDialog::getExistingDirectory(nullptr, QString::fromStdString(title),
                                                 QString::fromStdString(initial), QFileDialog::ShowDirsOnly)
            .toStdString();
    }

private:
    // Not owned: the store must outlive every shared pointer to this link.
    CollectionStore& m_store;
};

}  // namespace

std::shared_ptr<DoctorLibraryLink> makeDoctorCatalogLink(CollectionStore& store)
{
    return std::make_shared<DoctorCatalogLink>(store);
}

void linkDoctorToCatalogue(FontDoctorController& doctor, CollectionStore& store, FontCatalogModel& model)
{
    doctor.setLibraryLink(makeDoctorCatalogLink(store));
    // QPointer turns null when the model is destroyed, so a callback the doctor still holds then
    // does nothing instead of reaching a dead object.
    QPointer<FontCatalogModel> catalogue(&model);
    doctor.setCatalogueCallbacks(
        [catalogue](const std::vector<std::string>& removed) {
            if (!catalogue)
                return;
            QStringList paths;
            for (const std::string& path : removed)
                paths.append(QString::fromStdString(path));
            // Added paths go first and removed paths second: two archived files arrive as an empty
            // list followed by a list of two. The last callback passes them the other way round.
            catalogue->handleIncrementalChanges({}, paths, false);
        },
        [catalogue] {
            if (catalogue)
                catalogue->refreshUnclassifiedCount();
        },
        [catalogue](const std::vector<std::string>& added) {
            if (!catalogue)
                return;
            QStringList paths;
            for (const std::string& path : added)
                paths.append(QString::fromStdString(path));
            catalogue->handleIncrementalChanges(paths, {}, false);
        });
}

}  // namespace Kernova
