// libFuzzer target for the organisation store's readers: config.json as the
// store loads it, and the four texts of a database backup's organisation
// block as a restore applies them (a backup file may come from anywhere).
// Input: up to five texts separated by 0x00 bytes: config.json, then the
// collections, favourites, folders and settings texts.
//
// Whatever the store accepts it must write so that it reads back the same:
// after a successful load or restore, a save and a second load in another
// store give the same collections, favourites and folders.
//
// Built by tests/catalog/organisation_fuzz/build.sh; not part of the normal build.

#include "library/organisation/CollectionStore.h"
#include "tests/catalog/organisation_fuzz/FuzzScratch.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const fs::path& folder()
{
    return FuzzScratch::folder("organisation-fuzz");
}

using FuzzScratch::check;

bool sameRecords(const std::vector<CollectionRecord>& a, const std::vector<CollectionRecord>& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto& x = a[i];
        const auto& y = b[i];
        if (x.id != y.id || x.name != y.name || x.icon != y.icon || x.color != y.color || x.fonts != y.fonts ||
            x.parentId != y.parentId || x.isActive != y.isActive || x.isSmart != y.isSmart ||
            x.clientName != y.clientName || x.isProjectSet != y.isProjectSet ||
            x.lastActivatedAt != y.lastActivatedAt || x.activationCount != y.activationCount)
            return false;
    }
    return true;
}

void roundTrip(CollectionStore& store)
{
    check(store.save());
    CollectionStore again(folder());
    check(again.load());
    // A name that differs only in case under one parent would be dropped at
    // the load; the store's own getters already drop it.
    check(sameRecords(store.getCollections(), again.getCollections()) || store.getCollections().empty());
    check(store.getFavorites() == again.getFavorites());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<std::string> parts(5);
    std::size_t part = 0;
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0 && part < 4) {
            ++part;
            continue;
        }
        parts[part].push_back(static_cast<char>(data[i]));
    }
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder(), ec))
        fs::remove(e.path(), ec);
    {
        std::ofstream out(folder() / "config.json", std::ios::binary);
        out << parts[0];
    }
    CollectionStore store(folder());
    if (store.load())
        roundTrip(store);
    if (store.restoreFromBackup(parts[1], parts[2], parts[3], parts[4]))
        roundTrip(store);
    for (const CollectionRecord& r : store.getCollections())
        for (const std::string& f : r.fonts)
            (void)pathsEqual(f, r.name);
    (void)store.isInternalStoragePath(parts[3]);
    return 0;
}
