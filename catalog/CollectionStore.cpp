/*
 * Hands out watched folders and favourites from one shared store, as copies made under its mutex.
 */
#include "catalog/CollectionStore.h"

#include "platform/Logger.h"

CollectionStore& CollectionStore::instance()
{
    // Built on the first call; C++ makes this initialisation thread-safe.
    static CollectionStore store;
    return store;
}

void CollectionStore::load()
{
    std::lock_guard lock(m_mutex);
    logInfo("CollectionStore: library organisation is not part of this build yet; no folders or collections loaded.");
}

std::vector<std::string> CollectionStore::getWatchedFolders() const
{
    std::lock_guard lock(m_mutex);
    return m_watchedFolders;
}

std::vector<std::string> CollectionStore::getFavorites() const
{
    std::lock_guard lock(m_mutex);
    return m_favorites;
}
