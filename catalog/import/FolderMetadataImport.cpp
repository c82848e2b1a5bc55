#include "catalog/import/FolderMetadataImport.h"

#include "library/organisation/CollectionStore.h"
#include "library/CloudDrives.h"
#include "platform/Logger.h"

#include <map>

bool importFolderMetadata(CollectionStore& store, const QString& folder)
{
    FolderMetadata meta;
    if (!CloudFolderLocator::readFolderMetadata(folder, meta))
        return false;
    logInfo("Importing cloud folder metadata from: " + meta.file.toStdString());
    for (const QString& rejected : meta.rejected)
        logWarn("Folder metadata entry outside its folder ignored: " + rejected.toStdString());

    // Names are compared exactly; the last of several same-named collections wins.
    std::map<std::string, std::string> idByName;
    for (const CollectionRecord& c : store.getCollections())
        idByName[c.name] = c.id;
    for (const FolderMetadata::Collection& c : meta.collections) {
        const std::string name = c.name.toStdString();
        if (idByName.count(name))
            continue;
        store.createCollection(name, "folder", c.color.toStdString());
        for (const CollectionRecord& created : store.getCollections())
            if (created.name == name)
                idByName[name] = created.id;
    }
    // One store change per collection and one for the favourites, however
    // many fonts the file lists.
    std::map<std::string, std::vector<std::string>> pathsById;
    std::vector<std::string> newFavorites;
    for (const FolderMetadata::Font& font : meta.fonts) {
        const std::string path = font.path.toStdString();
        for (const QString& name : font.collections) {
            const auto it = idByName.find(name.toStdString());
            if (it != idByName.end())
                pathsById[it->second].push_back(path);
        }
        if (font.favorite && !store.isFavorite(path))
            newFavorites.push_back(path);
    }
    // Fonts already in a collection stay; the count added is not needed.
    for (const auto& [id, paths] : pathsById)
        (void)store.addFontsToCollection(id, paths);
    if (!newFavorites.empty())
        store.setFavorites(newFavorites, true);
    return store.save();
}
