#pragma once

// The catalogue's row records: one FontItem per grid row (a family with its
// styles, or a single style dressed as a row) and one FontStyleItem per font
// file inside it. Plain values built on pool threads and handed to the GUI
// thread by value; their text and list members are implicitly shared.

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <cstddef>
#include <cstdint>

// A process-wide shared string equal to `value`; equal texts give the same
// object, which stays valid until the process exits. Safe from any thread.
const QString& internString(const QString& value);

struct FontItem;

// Makes room for `count` rows in `rows` (as QList::reserve). A list of
// thousands of rows is tens of megabytes; its memory is asked for in huge
// pages, so filling it does not stop on a page fault every few rows.
void reserveRows(QList<FontItem>& rows, qsizetype count);

// Makes `rows` a list of its own before its rows are changed: a list shared
// with another owner is copied once, into memory reserved as above.
void detachRows(QList<FontItem>& rows);

struct FontStyleItem {
    FontStyleItem();

    QString styleName;
    // Set only when it differs from the usual form (family and style without
    // blanks, joined by a hyphen), which the search then uses instead.
    QString postscriptName;
    QString filePath;
    QString localPath;  // consumers prefer it over filePath when not empty
    QString remoteUrl;
    QString format;  // upper case, interned
    int32_t glyphCount = 0;
    bool isActivated = false;
    bool isFavorite = false;
    bool isVariable = false;
    bool isColor = false;
    bool isOpenType = false;
    bool isGoogle = false;
    bool isDownloaded = false;
    bool isSystem = false;
    bool isProtected = false;
    int64_t fileSize = 0;
    int64_t lastWriteTime = 0;
    QString casing;
    QString licenseCategory;  // the licence classifier's class of the file; empty when unknown
    QVariantMap axisValues;
    uint8_t classification = 255;  // 255: not classified
    uint8_t propWeight = 1;
    uint8_t propWidth = 1;
    uint8_t propXHeight = 1;
    uint8_t propContrast = 1;
    uint8_t propCase = 0;
    bool isMonospace = false;
    QString version;
    QStringList duplicatePaths;     // other files with the same style of the family
    QStringList duplicateVersions;  // their versions, same order
};

struct FontItem {
    FontItem();

    int32_t familyId = 0;
    QString family;
    QString subfamily;
    int32_t styleCount = 1;
    QList<FontStyleItem> styles;  // empty on a stub row
    QString format;
    int32_t glyphCount = 0;
    bool isActivated = false;
    bool isFavorite = false;
    QString sampleText;
    QString filePath;
    QString localPath;
    QString remoteUrl;
    QString category;
    bool isVariable = false;
    bool isColor = false;
    bool isOpenType = false;
    bool isGoogle = false;
    bool isDownloaded = false;
    bool isSystem = false;
    bool isProtected = false;
    int64_t fileSize = 0;
    int64_t lastWriteTime = 0;
    QString designer;
    QString foundry;
    QString license;
    QString casing;
    QString primaryScript;
    QString nativeSampleText;
    QStringList scripts;
    uint8_t classification = 255;  // 255: not classified, reported as -1
    uint8_t propWeight = 1;
    uint8_t propWidth = 1;
    uint8_t propXHeight = 1;
    uint8_t propContrast = 1;
    uint8_t propCase = 0;
    bool isMonospace = false;
    float classificationConfidence = 0.0f;
    int32_t useCount = 0;
    int64_t lastUsedTime = 0;  // seconds since the Unix epoch; 0 never used
    QString version;
    QString lastModified;
    bool hydrated = true;  // false on a stub row: familyId, family, "Regular", "OTF" only
    int64_t timedExpiresAt = 0;
};

// Starts loading `row` into the processor's cache. A loop that reads rows in
// an order unrelated to their places (a sort, a shuffle) calls it a few rows
// ahead, so each copy does not stall on memory.
inline void prefetchRow(const FontItem& row)
{
    const char* const bytes = reinterpret_cast<const char*>(&row);
    for (std::size_t offset = 0; offset < sizeof(FontItem); offset += 64)
        __builtin_prefetch(bytes + offset);
}

// One file of an activation toggle.
struct ActivationTarget {
    QString filePath;
    QString remoteUrl;
    QString familyName;
    QString styleName;
};

// One row of a batch delete.
struct FontDeletionEntry {
    QString path;
    bool isGoogle = false;
    bool isActivated = false;
    QStringList activePaths;  // resolved files to deactivate first; active rows only
};

// One pre-rendering request for the specimen warm-up worker. Two requests are
// the same when everything but isColorFont is equal.
struct SpecimenWarmupRequest {
    QString filePath;
    int64_t lastWriteTime = 0;
    int64_t fileSize = 0;
    bool isColorFont = false;
    QString previewText;
    int targetHeight = 0;

    bool operator==(const SpecimenWarmupRequest& o) const
    {
        return filePath == o.filePath && lastWriteTime == o.lastWriteTime && fileSize == o.fileSize
               && previewText == o.previewText && targetHeight == o.targetHeight;
    }
};
