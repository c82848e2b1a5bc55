// FontDatabase: one transaction around a caller's several operations.
#include "db/FontDatabase.h"

#include "db/detail/SqlSupport.h"
#include "platform/Logger.h"

namespace Kernova {

// Runs a caller's operations as one SQLite transaction under the catalogue mutex, which stays
// locked while the body runs. An outermost body that returns false or throws is rolled back and
// leaves a reason in error. A call made inside an open transaction just runs its body.
bool FontDatabase::runInTransaction(const std::function<bool()>& body, std::string& error)
{
    std::lock_guard lock(m_catalogMutex);
    if (!catalogueReady()) {
        error = "The font database is not open.";
        return false;
    }
    SQLite::Database& db = *m_connections->catalog;
    if (detail::insideTransaction(db)) {
        // Nested use: the outer transaction decides.
        try {
            // A false result rolls back nothing here; the outer body has to pass it on.
            return body();
        } catch (const std::exception& e) {
            error = e.what();
            return false;
        }
    }
    try {
        // IMMEDIATE takes the write lock now, so a busy database fails before the body has run.
        db.exec("BEGIN IMMEDIATE TRANSACTION;");
    } catch (const std::exception& e) {
        error = e.what();
        detail::logFailure("runInTransaction BEGIN", e);
        return false;
    }
    bool ok = false;
    try {
        ok = body();
        if (!ok && error.empty())
            error = "A change to the font database failed.";
    } catch (const std::exception& e) {
        error = e.what();
        detail::logFailure("runInTransaction", e);
    } catch (...) {
        error = "unknown error";
        detail::logFailure("runInTransaction", "unknown error");
    }
    if (ok) {
        try {
            db.exec("COMMIT;");
            return true;
        } catch (const std::exception& e) {
            error = e.what();
            detail::logFailure("runInTransaction COMMIT", e);
        }
    }
    // A failed COMMIT also lands here, since SQLite can leave its transaction open and later calls
    // would then count as nested.
    detail::tryExec(db, "ROLLBACK;", "runInTransaction ROLLBACK");
    return false;
}

}  // namespace Kernova
