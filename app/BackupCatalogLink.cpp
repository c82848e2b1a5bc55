/*
 * Joins backup work to the catalogue model: it reloads the model after a restore, and reports when
 * the scan of a newly watched folder has ended. Each watched folder adds an entry to a waiting
 * list, which check() goes through on every timer tick and every ingestion change. The timer runs
 * while entries remain.
 */
#include "app/BackupCatalogLink.h"

#include "backup/GoogleCatalogIndex.h"
#include "backup/LibraryBackupManager.h"
#include "catalog/FontCatalogModel.h"
#include "db/FontDatabase.h"
#include "library/organisation/CollectionStore.h"

namespace {

// Polled twice a second: a scan that ends before the model says it began is
// taken as done after three seconds; nobody waits more than ten minutes.
constexpr int kPollMs = 500;
constexpr int kQuietTicks = 6;
constexpr int kGiveUpTicks = 1200;

}  // namespace

Kernova::Backup::LibraryBackupManager& programBackupManager()
{
    static Kernova::Backup::LibraryBackupManager manager(Kernova::FontDatabase::getInstance(),
                                                         CollectionStore::instance(),
                                                         Kernova::Backup::GoogleCatalogIndex::shared());
    return manager;
}

CatalogBackupLink::CatalogBackupLink(FontCatalogModel* model, QObject* parent) : QObject(parent), m_model(model)
{
    m_poll.setInterval(kPollMs);
    connect(&m_poll, &QTimer::timeout, this, &CatalogBackupLink::check);
    if (model)
        connect(model, &FontCatalogModel::ingestionChanged, this, &CatalogBackupLink::check);
}

void CatalogBackupLink::reloadLibrary()
{
    if (!m_model)
        return;
    m_model->loadFromDatabase();
    m_model->loadTagsFromDb();
    // A restore rewrites the organisation store too, and the sidebar must
    // show its collections, tags and folders.
    m_model->notifyOrganisationChanged();
    m_model->notifyWatchedFoldersChanged();
}

void CatalogBackupLink::watchFolder(const QString& folder, std::function<void()> whenCatalogued)
{
    // Without a model the callback is dropped and does not run.
    if (!m_model)
        return;
    m_model->addWatchedFolder(folder);
    // The ingestion state is read after the folder is added, so a scan that starts at once counts
    // as seen.
    m_waiting.push_back({std::move(whenCatalogued), m_model->isIngesting(), 0});
    m_poll.start();
}

void CatalogBackupLink::check()
{
    if (m_waiting.empty()) {
        m_poll.stop();
        return;
    }
    const bool ingesting = m_model && m_model->isIngesting();
    // Ticks measure time, so calls from ingestionChanged must not count; a burst of signals would
    // otherwise use up the waiting period early.
    const bool tick = sender() == &m_poll;
    std::vector<std::function<void()>> ready;
    for (auto it = m_waiting.begin(); it != m_waiting.end();) {
        if (tick)
            ++it->ticks;
        it->sawIngesting = it->sawIngesting || ingesting;
        const bool finished = !ingesting && (it->sawIngesting || it->ticks >= kQuietTicks);
        // An entry still ingesting at tick 1200 is erased without its callback.
        if (finished || it->ticks >= kGiveUpTicks || !m_model) {
            if (finished)
                ready.push_back(std::move(it->done));
            it = m_waiting.erase(it);
        } else {
            ++it;
        }
    }
    if (m_waiting.empty())
        m_poll.stop();
    // Callbacks run after the loop because one may call watchFolder again, and growing m_waiting
    // during the loop would invalidate its iterator.
    for (auto& done : ready)
        done();
}
