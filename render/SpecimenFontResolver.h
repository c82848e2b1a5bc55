#pragma once

// Turns a loosely named specimen request (a catalogue row, a file path that
// may have moved, a family and style, a Google Fonts address) into one font
// record, and that record into one local file to render.

#include "render/SpecimenCatalog.h"
#include "render/SpecimenRequest.h"

#include <QColor>
#include <QImage>
#include <QString>

#include <functional>
#include <optional>

namespace Kernova {

// Trimmed, with \ / : * ? " < > | each replaced by "_".
QString sanitizeFileName(const QString& name);

// True for an existing file of at least 8,000 bytes. A smaller regular file
// directly inside `cacheFolder` is taken for a broken download and deleted;
// nothing outside that folder is ever deleted.
bool acceptCachedFontFile(const QString& path, const QString& cacheFolder);

// Deletes `path` only when it is a regular file (not a link) whose canonical
// parent is the canonical `cacheFolder`.
bool removeCachedFontFile(const QString& path, const QString& cacheFolder);

// Whether the table directory lists CBDT, CBLC, COLR, CPAL, "SVG " or sbix.
bool fileHasColorTables(const QString& path);

// The request's font.
struct SpecimenFontRecord : SpecimenFontRow {
    bool hasRow = false;
};

// Whether a file asked for by its path starts like a font file (sfnt, a
// collection, WOFF, WOFF2, Type 1, a resource-fork suitcase): read once, so a
// request for any other file is refused before a renderer opens it.
bool startsLikeAFontFile(const QString& path);
// The same read, with what the one open file told of itself: whether it is
// a regular file and, if so, its size and last write time (milliseconds).
struct FontFileHead {
    bool isFile = false;
    bool startsLikeAFont = false;
    int64_t size = 0;
    int64_t lastWriteTime = 0;
};
FontFileHead readFontFileHead(const QString& path);

std::optional<SpecimenFontRecord> identifySpecimenFont(const SpecimenQuery& query, const SpecimenCatalog* catalog);

// The local file of a font (refreshing its colour flag, size and time), or
// an empty string. Never downloads. The Google Fonts cache folder is asked
// for only when a Google family's file or a missing one needs it.
QString findLocalSpecimenFile(SpecimenFontRecord& font, const QString& requestPath, const QString& cacheFolder);
QString findLocalSpecimenFile(SpecimenFontRecord& font, const QString& requestPath,
                              const std::function<QString()>& cacheFolder);

// Pre-rendered pictures of Google Fonts families.
QString prerenderedSpecimenKey(const QString& family, int height, const QColor& colour);
QImage loadPrerenderedSpecimen(const QString& storageFolder, const QString& family, const QColor& colour);

QString specimenStorageFolder();
QString googleFontsCacheFolder();

}  // namespace Kernova
