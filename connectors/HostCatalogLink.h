#pragma once

#include <QString>
#include <optional>

// What the connector controller needs of the font catalogue to apply one of
// its rows in a design application. The program implements it over the
// catalogue model; tests give their own.
class HostCatalogLink {
public:
    struct RowFont {
        QString filePath;  // a web address for a Google font not yet on disk
        QString family;
        QString style;
        bool isActivated = false;
    };

    virtual ~HostCatalogLink() = default;
    // The row's file and style, or the style's when `styleIndex` names one of
    // the row's styles; nothing for a row out of range. GUI thread.
    virtual std::optional<RowFont> fontOfRow(int row, int styleIndex) const = 0;
    // Activates the row (or style) the catalogue's usual way. GUI thread.
    virtual void toggleActivation(int row, int styleIndex) = 0;
    virtual void updateCategoryCounts() = 0;
    // A local file for the row's path: the path itself when it exists, the
    // downloaded copy of a Google font, else empty. Blocks; pool threads only.
    virtual QString resolveFontFile(const QString& pathOrUrl) = 0;
};
