// FontDatabase: storing style categories and property buckets, and the count
// of fonts still waiting for the classifier.
#include "db/FontDatabase.h"

#include "db/FontSearchIndex.h"
#include "db/detail/SqlSupport.h"
#include "platform/Logger.h"

#include <cstring>
#include <optional>

namespace Kernova {

namespace {

const char* const kUpdateClassification =
    "UPDATE fonts SET classification = ?, prop_weight = ?, prop_width = ?, prop_xheight = ?, prop_contrast = ?, "
    "prop_case = ?, is_monospace = ?, category_conf = ?, category_source = ? WHERE file_path = ?;";

void bindUpdate(SQLite::Statement& q, const ClassificationUpdate& u, const std::string& key)
{
    q.bind(1, u.classification);
    q.bind(2, u.propWeight);
    q.bind(3, u.propWidth);
    q.bind(4, u.propXHeight);
    q.bind(5, u.propContrast);
    q.bind(6, u.propCase);
    q.bind(7, u.isMonospace ? 1 : 0);
    q.bind(8, static_cast<double>(u.categoryConf));
    q.bind(9, u.categorySource);
    q.bind(10, key);
}

}  // namespace

bool FontDatabase::updateFontClassificationAndProperties(const std::string& path, int32_t classification,
                                                         int32_t propWeight, int32_t propWidth,
                                                         int32_t propXHeight, int32_t propContrast,
                                                         int32_t propCase, bool isMonospace, float categoryConf,
                                                         int32_t categorySource)
{
    std::lock_guard lock(m_catalogMutex);
    if (!catalogueReady())
        return false;
    const std::string key = normalizePath(path);
    if (key.empty())
        return false;
    try {
        SQLite::Statement q(*m_connections->catalog, kUpdateClassification);
        bindUpdate(q,
                   ClassificationUpdate{path, classification, propWeight, propWidth, propXHeight, propContrast,
                                        propCase, isMonospace, categoryConf, categorySource},
                   key);
        q.exec();
        return true;
    } catch (const std::exception& e) {
        logError(std::string("SQLite updateFontClassificationAndProperties error: ") + e.what());
        return false;
    }
}

bool FontDatabase::updateFontClassificationBatch(const std::vector<ClassificationUpdate>& updates)
{
    if (updates.empty())
        return true;
    std::lock_guard lock(m_catalogMutex);
    if (!catalogueReady() || m_connections->catalog->getHandle() == nullptr)
        return false;
    SQLite::Database& db = *m_connections->catalog;
    // A batch changes classes and property columns, no name: the search
    // names held in memory stay, with the rows' new classes, while the
    // views' conditions they hold (which may test those columns) go. Inside
    // a caller's transaction, which may yet roll back, it is a plain write.
    const bool nested = detail::insideTransaction(db);
    FontSearchIndex* index = nullptr;
    if (!nested && m_searchIndex && m_searchIndex->rowCount() > 0) {
        const void* connection = db.getHandle();
        int64_t dataVersion = -1;
        try {
            SQLite::Statement version(db, "PRAGMA data_version;");
            if (version.executeStep())
                dataVersion = version.getColumn(0).getInt64();
        } catch (const std::exception& e) {
            detail::logFailure("updateFontClassificationBatch (search names)", e);
        }
        if (m_searchIndex->isCurrent(connection, searchRelevantChanges(), dataVersion))
            index = m_searchIndex.get();
    }
    std::vector<std::pair<int64_t, int32_t>> classes;
    bool written = false;
    {
        std::optional<SearchNeutralWrite> neutral;
        if (!nested)
            neutral.emplace(*this);
        written = detail::runLoggedTransaction(db, "updateFontClassificationBatch", [&] {
            classes.clear();
            SQLite::Statement q(db, std::string(kUpdateClassification, std::strlen(kUpdateClassification) - 1)
                                        + " RETURNING rowid, classification;");
            for (const auto& update : updates) {
                const std::string key = normalizePath(update.filePath);
                if (key.empty())
                    continue;
                bindUpdate(q, update, key);
                while (q.executeStep())
                    classes.emplace_back(q.getColumn(0).getInt64(),
                                         static_cast<int32_t>(q.getColumn(1).getInt64()));
                q.reset();
            }
        });
    }
    ++m_classificationBatches;
    if (index) {
        if (written)
            index->updateClasses(classes);
        else
            index->forgetConditions();
    }
    if (!written)
        return false;
    checkpointIfWalLarge();
    return true;
}

int32_t FontDatabase::getUnclassifiedFontCount()
{
    std::lock_guard lock(m_catalogMutex);
    if (!catalogueReady())
        return 0;
    try {
        SQLite::Statement q(*m_connections->catalog,
                            "SELECT COUNT(*) FROM fonts WHERE (classification < 0 OR category_source = 0) AND "
                            "category_source != 1 AND file_path NOT LIKE 'http%';");
        return q.executeStep() ? static_cast<int32_t>(q.getColumn(0).getInt64()) : 0;
    } catch (const std::exception& e) {
        detail::logFailure("getUnclassifiedFontCount", e);
        return -1;
    }
}

}  // namespace Kernova
