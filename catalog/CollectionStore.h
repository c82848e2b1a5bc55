#pragma once

#include <mutex>
#include <string>
#include <vector>

// The process-wide store of config.json (collections, favourites, watched
// folders, library settings).
//
// Stand-in until library organisation lands: it reads nothing and holds no
// folders, favourites or collections.
class CollectionStore {
public:
    static CollectionStore& instance();

    // Reads config.json again.
    void load();
    std::vector<std::string> getWatchedFolders() const;
    std::vector<std::string> getFavorites() const;

private:
    CollectionStore() = default;
    mutable std::mutex m_mutex;
    std::vector<std::string> m_watchedFolders;
    std::vector<std::string> m_favorites;
};
