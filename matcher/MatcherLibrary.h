#pragma once

#include <QString>
#include <QVariantMap>
#include <optional>
#include <vector>

// What the matcher asks of the font library: activation and favourite state
// of files, activation, favourites, the catalogue's files of a family and
// the licence class stored for a file. The program implements it over its catalogue
// (app/MatcherCatalogLink.cpp); tests give their own.
//
// Calls marked "any thread" are made from the matching thread as well and
// must guard themselves.
class MatcherLibrary {
public:
    virtual ~MatcherLibrary() = default;

    // Any thread.
    virtual bool isFontActive(const QString& path) = 0;
    virtual bool isFavorite(const QString& path) = 0;

    // GUI thread. Adds the file to the favourites or removes it; stored.
    virtual void toggleFavorite(const QString& path) = 0;
    // GUI thread. Starts activating or deactivating a file and returns at
    // once; the outcome arrives later through the controller's
    // onFontActivationChanged.
    virtual void setActivationAsync(const QString& path, bool active, const QString& family) = 0;

    // The files a catalogue family holds.
    struct StyleFile {
        QString styleName;
        QString filePath;
        QString localPath;
        bool isVariable = false;
    };
    struct FamilyFiles {
        QString filePath;
        QString localPath;
        std::vector<StyleFile> styles;
    };
    // Any thread. The catalogue row of a family, -1 when absent.
    virtual int findFontByFamily(const QString& family) = 0;
    // Any thread. The files of a row; nothing when the row is gone.
    virtual std::optional<FamilyFiles> familyFiles(int row) = 0;
    // Any thread. The licence class the catalogue stored for a file
    // ("opensource", "personal", "commercial", "unknown"); empty when the
    // catalogue holds no such file. Whether the file's family is shown in a
    // view does not matter.
    virtual QString licenseClass(const QString& path) = 0;
};
