#pragma once

#include <functional>
#include <memory>

// The preview size's second home besides the settings store: the
// defaultPreviewSize field of config.json's settings record.
class PreviewSizeRecord {
public:
    virtual ~PreviewSizeRecord() = default;
    virtual int read() const = 0;
    // Stores and saves; false when the save failed.
    virtual bool write(int size) = 0;
};

class CollectionStore;

// The record in config.json of the organisation store `store` gives (at
// first use; the store outlives the record).
std::unique_ptr<PreviewSizeRecord> makeConfigPreviewSizeRecord(std::function<CollectionStore&()> store);
