#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class CollectionStore;
class QTemporaryDir;

// A folder name for a collection: trimmed, the characters no file system
// takes (and control characters) turned into "_", a name of dots only turned
// into underscores so it cannot climb out of its parent, "Collection" when
// nothing is left.
QString sanitizeCollectionFolderName(const QString& name);

// Places one existing font file into `folder` as a hard link, or as a copy
// where a link cannot be made (another volume). A name already taken gets a
// number: "Name_1.ttf", "Name_2.ttf", ... Never overwrites. False for an
// empty source, a source that is not an existing file, or a failed copy.
bool linkOrCopyIntoFolder(const QString& source, const QString& folder);

// The drag label of an export: "Name (Empty Folder)", "Name (1 Font)",
// "Name (2 Fonts)" or "Name (2 Fonts, 3 Tree)".
QString collectionDragLabel(const QString& name, int exportedFileCount, int subCollectionCount);

// Materialises a collection and all its sub-collections as a tree of folders
// of font files inside a private temporary folder of its own, which lives as
// long as the exporter (a new export replaces the previous one).
class CollectionExporter {
public:
    // The files to export for a collection's stored members (the catalogue
    // adds the other files of each member's family); by default the members.
    using MemberFiles = std::function<QStringList(const std::vector<std::string>& members)>;

    explicit CollectionExporter(CollectionStore& store, MemberFiles memberFiles = {});
    ~CollectionExporter();

    struct Result {
        bool found = false;      // the collection exists
        QString topFolder;       // the dragged collection's folder; empty when it could not be made
        int exportedFileCount = 0;
        int subCollectionCount = 0;
    };
    Result exportCollection(const std::string& collectionId);

    // The private folder of the current export; empty before the first.
    QString exportRoot() const;

private:
    void exportCollectionFolder(const std::string& id, const QString& folder, Result& result,
                                std::vector<std::string>& done);

    CollectionStore& m_store;
    MemberFiles m_memberFiles;
    std::unique_ptr<QTemporaryDir> m_root;
};
