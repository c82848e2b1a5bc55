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
    "prop_case = ?, is_monospace = ?, category_conf = ?, category_source = ?, classifier_version = ? "
    "WHERE file_path = ?;";

// The fonts a pass classifies: local files whose class the user did not
// choose (source 1). Bound: nothing.
#define CLASSIFIABLE "category_source != 1 AND file_path != '' AND file_path NOT LIKE 'http%'"
// ... and of those, the ones without a result of the current classifier
// (a result may be "no class": a text font of another script without a
// class word or classification data). Bound: the current version.
#define NEEDS_CLASSIFICATION CLASSIFIABLE " AND (category_source = 0 OR classifier_version < ?)"

// Family by family: a pass decides a family's styles together.
#define CANDIDATE_COLUMNS                                                                                    \
    "SELECT file_path, family_name, COALESCE(primary_script, '') FROM fonts WHERE "
const char* const kSelectClassifiable = CANDIDATE_COLUMNS CLASSIFIABLE " ORDER BY family_name, file_path;";
const char* const kSelectNeedingClassification =
    CANDIDATE_COLUMNS NEEDS_CLASSIFICATION " ORDER BY family_name, file_path;";
const char* const kCountNeedingClassification = "SELECT COUNT(*) FROM fonts WHERE " NEEDS_CLASSIFICATION ";";

#undef CANDIDATE_COLUMNS
#undef NEEDS_CLASSIFICATION
#undef CLASSIFIABLE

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
    q.bind(10, u.classifierVersion);
    q.bind(11, key);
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
                   ClassificationUpdate{{classification, propWeight, propWidth, propXHeight, propContrast, propCase,
                                         isMonospace},
                                        path,
                                        categoryConf,
                                        categorySource},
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

bool FontDatabase::getFontsNeedingClassification(int32_t currentVersion, bool all,
                                                 std::vector<ClassificationCandidate>& out)
{
    out.clear();
    std::lock_guard lock(m_catalogMutex);
    if (!catalogueReady())
        return false;
    try {
        SQLite::Statement q(*m_connections->catalog, all ? kSelectClassifiable : kSelectNeedingClassification);
        if (!all)
            q.bind(1, currentVersion);
        while (q.executeStep())
            out.push_back({detail::text(q.getColumn(0)), detail::text(q.getColumn(1)), detail::text(q.getColumn(2))});
        return true;
    } catch (const std::exception& e) {
        detail::logFailure("getFontsNeedingClassification", e);
        out.clear();
        return false;
    }
}

int32_t FontDatabase::getUnclassifiedFontCount(int32_t currentVersion)
{
    std::lock_guard lock(m_catalogMutex);
    if (!catalogueReady())
        return -1;  // not counted: the catalogue is not open
    try {
        SQLite::Statement q(*m_connections->catalog, kCountNeedingClassification);
        q.bind(1, currentVersion);
        return q.executeStep() ? static_cast<int32_t>(q.getColumn(0).getInt64()) : 0;
    } catch (const std::exception& e) {
        detail::logFailure("getUnclassifiedFontCount", e);
        return -1;
    }
}

}  // namespace Kernova
