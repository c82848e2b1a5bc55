#include "app/DoctorCatalogLink.h"

#include "catalog/CollectionStore.h"

namespace Kernova {

namespace {

class DoctorCatalogLink final : public DoctorLibraryLink {
public:
    explicit DoctorCatalogLink(CollectionStore& store) : m_store(store) {}

    std::string quarantineDirectory() override { return m_store.getQuarantineDirectory(); }
    std::string duplicatesDirectory() override { return m_store.getDuplicatesDirectory(); }
    std::string reportsDirectory() override { return m_store.getReportsDirectory(); }
    std::string managedFontsDirectory() override { return m_store.getManagedFontsDirectory(); }
    void setCustomDuplicatesDirectory(const std::string& path) override { m_store.setCustomDuplicatesDir(path); }
    bool isInternalStoragePath(const std::string& path) override { return m_store.isInternalStoragePath(path); }
    std::vector<std::string> watchedFolders() override { return m_store.getWatchedFolders(); }

private:
    CollectionStore& m_store;
};

}  // namespace

std::shared_ptr<DoctorLibraryLink> makeDoctorCatalogLink(CollectionStore& store)
{
    return std::make_shared<DoctorCatalogLink>(store);
}

}  // namespace Kernova
