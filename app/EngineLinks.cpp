/*
 * Gives the shell plain functions over the font database, the broadcaster and the activator,
 * converting standard strings to Qt ones where the shell needs them. Start-up goes through
 * initializeFontDatabase, which installs the database's two hooks before opening it; when it
 * returns false, fontDatabaseOpenError gives the reason.
 */
#include "app/EngineLinks.h"

#include "activation/FontActivator.h"
#include "activation/FontBroadcaster.h"
#include "library/organisation/CollectionStore.h"
#include "db/FontDatabase.h"
#include "db/StorageMove.h"
#include "matcher/engine/GlyphFingerprinter.h"
#include "platform/Logger.h"

namespace EngineLinks {

bool initializeFontDatabase()
{
    Kernova::FontDatabase::getInstance().setFingerprintFunction(Kernova::computeGlyphFingerprint);
    // A typed search finds fonts by the names of the collections that list
    // them, as the views filtered in memory do.
    Kernova::FontDatabase::getInstance().setSearchCollections([] {
        // Built anew at each call, so a search sees the collections as they are then, not as they
        // were at start-up. The strings are moved out of the list getCollections returned, which
        // relies on that list being a copy and not the store's own records.
        std::vector<std::pair<std::string, std::vector<std::string>>> named;
        for (CollectionRecord& c : CollectionStore::instance().getCollections())
            named.emplace_back(std::move(c.name), std::move(c.fonts));
        return named;
    });
    // A data-folder move killed last time left partial copies at its target.
    Kernova::removeInterruptedMoveCopies();
    // Opened last, so that the hooks are in place and the leftover copies are cleared before the
    // database is first used.
    return Kernova::FontDatabase::getInstance().initialize();
}

QString fontDatabaseOpenError()
{
    return QString::fromStdString(Kernova::FontDatabase::getInstance().openError());
}

QString fontDatabaseNotice()
{
    return QString::fromStdString(Kernova::FontDatabase::getInstance().startupNotice());
}

QMap<QString, QStringList> readFontTagMap()
{
    QMap<QString, QStringList> out;
    // Each path becomes one map entry, with its tag ids in the order the database gave them.
    for (const auto& [path, tags] : Kernova::FontDatabase::getInstance().getAllFontTagsMapping()) {
        QStringList ids;
        ids.reserve(static_cast<qsizetype>(tags.size()));
        for (const auto& t : tags)
            ids << QString::fromStdString(t);
        out.insert(QString::fromStdString(path), ids);
    }
    return out;
}

void syncFolderFontCount(const std::string& folder)
{
    // A failed count is only logged; the caller gets no result to check.
    if (!Kernova::FontDatabase::getInstance().syncFolderFontCount(folder))
        logWarn("The font count of '" + folder + "' stays as it was: the library could not count it.");
}

void resyncFolderFontCounts()
{
    if (!Kernova::FontDatabase::getInstance().resyncFolderFontCounts())
        logWarn("The watched folders' font counts stay as they were: the library could not count them.");
}

void checkpointFontDatabase(bool truncate)
{
    Kernova::FontDatabase::getInstance().checkpointWal(truncate);
}

void closeFontDatabase()
{
    Kernova::FontDatabase::getInstance().close();
}

void broadcastFontChange()
{
    Kernova::FontBroadcaster::getInstance().requestBroadcast();
}

void unloadAllSessionFonts()
{
    FontActivator::getInstance().unloadAllSessionFonts();
}

}  // namespace EngineLinks
