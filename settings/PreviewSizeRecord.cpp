/*
 * Connects the preview size to the collection store's settings, asking the given function for the
 * store at each read or write and not when the record is made.
 */
#include "settings/PreviewSizeRecord.h"

#include "library/organisation/CollectionStore.h"

namespace {

class ConfigPreviewSizeRecord final : public PreviewSizeRecord {
public:
    explicit ConfigPreviewSizeRecord(std::function<CollectionStore&()> store) : m_store(std::move(store)) {}
    int read() const override { return m_store().getSettings().defaultPreviewSize; }
    bool write(int size) override
    {
        CollectionStore& store = m_store();
        // Works on a copy of all the settings and changes one field, so the others go back as they
        // were.
        ConfigSettings settings = store.getSettings();
        settings.defaultPreviewSize = size;
        store.setSettings(settings);
        return store.save();
    }

private:
    std::function<CollectionStore&()> m_store;
};

}  // namespace

std::unique_ptr<PreviewSizeRecord> makeConfigPreviewSizeRecord(std::function<CollectionStore&()> store)
{
    return std::make_unique<ConfigPreviewSizeRecord>(std::move(store));
}
