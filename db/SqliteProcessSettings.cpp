/*
 * Switches off SQLite's memory statistics process-wide.
 */
#include "db/SqliteProcessSettings.h"

#include "platform/Logger.h"

#include <sqlite3.h>

#include <string>

namespace Kernova {

bool stopCountingSqliteMemory()
{
    const int rc = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    if (rc != SQLITE_OK) {
        // No connection handle is at hand, so the text comes from the result code.
        logWarn(std::string("SQLite keeps counting its memory: ") + sqlite3_errstr(rc));
        return false;
    }
    return true;
}

}  // namespace Kernova
