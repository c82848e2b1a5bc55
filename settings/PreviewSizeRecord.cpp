#include "settings/PreviewSizeRecord.h"

#include "library/organisation/CollectionStore.h"

namespace {

class ConfigPreviewSizeRecord final : public PreviewSizeRecord {
public:
    int read() const override { return CollectionStore::instance().getSettings().defaultPreviewSize; }
    bool write(int size) override
    {
        CollectionStore& store = CollectionStore::instance();
        ConfigSettings settings = store.getSettings();
        settings.defaultPreviewSize = size;
        store.setSettings(settings);
        return store.save();
    }
};

}  // namespace

std::unique_ptr<PreviewSizeRecord> makeConfigPreviewSizeRecord()
{
    return std::make_unique<ConfigPreviewSizeRecord>();
}
