#pragma once

// What the specimen provider needs of the catalogue, as an interface the
// catalogue model implements (the render folder sits below the catalogue and
// never includes it). Every member is called from image-loader threads and
// must be safe there.

#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QVector>

#include <cstdint>

namespace Kernova {

struct SpecimenStyleEntry {
    QString styleName;
    QString filePath;
    QString localPath;
};

// The fields of one catalogue row that specimens depend on.
struct SpecimenFontRow {
    QString family;
    QString style;
    QString filePath;  // local path, or a Google Fonts download address
    QString localPath;
    QString remoteUrl;
    bool isVariable = false;
    bool isColor = false;
    bool isGoogle = false;
    bool isDownloaded = false;
    QString casing = QStringLiteral("mixed");
    QVariantMap axisValues;
    int64_t fileSize = 0;
    int64_t lastWriteTime = 0;
    QVector<SpecimenStyleEntry> styles;
};

class SpecimenCatalog {
public:
    virtual ~SpecimenCatalog() = default;

    // A copy of row `row`; false (and `out` untouched) when it does not exist.
    virtual bool specimenRowSnapshot(int row, SpecimenFontRow& out) const = 0;
    // The glyph entries (maps with a "char" value) of a category of a font.
    virtual QVariantList specimenGlyphs(int row, const QString& category, const QString& fontPath) = 0;
    // The Google Fonts switch.
    virtual bool googleFontsEnabled() const = 0;

    // What the provider's Google Fonts downloads report. Called on download
    // threads; an implementation hands each to its own thread.
    virtual void specimenDownloadStarted(const QString& /*family*/) {}
    virtual void specimenDownloadFinished(const QString& /*family*/, bool /*success*/) {}
    virtual void specimenFileDownloaded(const QString& /*family*/, int /*row*/, const QString& /*localPath*/,
                                        const QString& /*style*/)
    {
    }
    virtual void specimenDownloadFailed(int /*row*/, const QString& /*family*/) {}
};

}  // namespace Kernova
