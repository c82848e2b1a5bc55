#pragma once

#include <QMap>
#include <QString>
#include <QStringList>
#include <string>

// The shell's calls into engines that other parts of the program provide:
// the font database, the session font change notice and the activation
// engine's clean-session unload. Each call is safe from any thread.
//
// The database calls go to FontDatabase; the font change notice and the
// clean-session unload go to the activation engine.
namespace EngineLinks {

// Opens font_cache.db and visual_fingerprints.db (creating or migrating the
// schema). False when the database is not available.
bool initializeFontDatabase();
// Why the last initializeFontDatabase failed (names the path and the cause).
QString fontDatabaseOpenError();
// What the user should be told after a start that succeeded with a caveat
// (a damaged catalogue kept aside and replaced); empty when nothing.
QString fontDatabaseNotice();
// Font path -> tag ids.
QMap<QString, QStringList> readFontTagMap();
void syncFolderFontCount(const std::string& folder);
void resyncFolderFontCounts();
void checkpointFontDatabase(bool truncate);
void closeFontDatabase();

// Tells the session that its set of fonts changed.
void broadcastFontChange();

// Unloads every font this program loaded into the session (clean session).
void unloadAllSessionFonts();

}  // namespace EngineLinks
