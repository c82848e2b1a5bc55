#pragma once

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

// The record in the organisation store's config.json.
std::unique_ptr<PreviewSizeRecord> makeConfigPreviewSizeRecord();
