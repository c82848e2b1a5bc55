// FontDatabase: the glyph fingerprint store in visual_fingerprints.db.
#include "db/FontDatabase.h"

#include "db/detail/SqlSupport.h"
#include "platform/Logger.h"

#include <array>
#include <unordered_set>

namespace Kernova {

// Keeps glyph signatures by code point and font in an SQLite store and tells which catalogue fonts
// still have to be indexed. A batch of bitmaps is turned into blobs by the installed function,
// fp_paths gives each normalized path a font_id, and font_fingerprints holds the blobs under that
// id; the readers go back from id to path. A font counts as indexed once its path is in fp_paths,
// with or without signatures. The store is used under m_fingerprintMutex and the catalogue under
// m_catalogMutex, and the scans that need both take them one after the other. Batches are refused
// until a function is installed.
void FontDatabase::setFingerprintFunction(GlyphFingerprintFunction function)
{
    std::lock_guard lock(m_fingerprintMutex);
    m_fingerprintFunction = std::move(function);
}

bool FontDatabase::putFingerprintBatch(const std::vector<FingerprintBatchEntry>& entries)
{
    if (entries.empty())
        return false;
    // The signatures are computed before the store is locked: several
    // indexing threads hand batches over at once, and only the writes
    // need the connection.
    GlyphFingerprintFunction function;
    {
        // Working on a copy means that a function installed meanwhile takes effect from the next
        // batch, and the signatures of one batch all come from the same function.
        std::lock_guard lock(m_fingerprintMutex);
        function = m_fingerprintFunction;
    }
    if (!function) {
        logWarn("FontDatabase: no fingerprint function installed; batch not stored");
        return false;
    }
    struct Row {
        // Index of the path in the list below, so the rows of one font share a single string.
        std::size_t key = 0;  // into `keys`
        int32_t codePoint = 0;
        std::array<uint8_t, GlyphFingerprint::kBlobSize> blob{};
    };
    std::vector<std::string> keys;
    std::vector<Row> rows;
    rows.reserve(entries.size());
    keys.reserve(entries.size());
    for (const auto& entry : entries) {
        // A bitmap must have exactly 64 elements. Other entries are dropped without failing the
        // batch, so true does not mean that every entry was stored.
        if (entry.bitmap.size() != 64)
            continue;
        std::string key = normalizePath(entry.filePath);
        if (key.empty())
            continue;
        // Only the last key is compared, which is enough when a font's entries follow each other.
        // Entries for A, A, B, A give the keys A, B, A and the row indexes 0, 0, 1, 2; the
        // repeated A does no harm, since ids are looked up by string further down.
        if (keys.empty() || keys.back() != key)
            keys.push_back(std::move(key));
        rows.push_back({keys.size() - 1, entry.codePoint, function(entry.bitmap, entry.codePoint).toBlob()});
    }

    std::lock_guard lock(m_fingerprintMutex);
    if (!fingerprintReady())
        return false;
    SQLite::Database& fp = *m_connections->fingerprint;
    try {
        // One transaction spans the whole batch, and the commit is reached only when no statement
        // has thrown.
        detail::Transaction tx(fp);
        // OR IGNORE leaves an existing path row alone, so its font_id stays the one that stored
        // signatures refer to. An ignored insert yields no new id, hence the separate select.
        SQLite::Statement insertPath(fp, "INSERT OR IGNORE INTO fp_paths (file_path) VALUES (?);");
        SQLite::Statement selectId(fp, "SELECT font_id FROM fp_paths WHERE file_path = ? LIMIT 1;");
        // OR REPLACE lets a font be indexed again: the new signature takes the place of the one
        // that conflicts with it.
        SQLite::Statement insertPrint(fp,
                                      "INSERT OR REPLACE INTO font_fingerprints (code_point, font_id, bitmask) VALUES "
                                      "(?, ?, ?);");
        std::unordered_map<std::string, int64_t> ids;  // path key -> font_id, for this batch
        for (const auto& row : rows) {
            const std::string& key = keys[row.key];
            auto it = ids.find(key);
            if (it == ids.end()) {
                insertPath.bind(1, key);
                insertPath.exec();
                // SQLite refuses new bindings on a statement that has been stepped and not reset,
                // so each reused statement is reset after its run.
                insertPath.reset();
                selectId.bind(1, key);
                // Zero stands for no id found. Such a row is skipped and nothing is cached, so the
                // next row of the same path tries again.
                const int64_t id = selectId.executeStep() ? selectId.getColumn(0).getInt64() : 0;
                selectId.reset();
                if (id <= 0)
                    continue;
                it = ids.emplace(key, id).first;
            }
            insertPrint.bind(1, row.codePoint);
            insertPrint.bind(2, it->second);
            insertPrint.bind(3, row.blob.data(), static_cast<int>(row.blob.size()));
            insertPrint.exec();
            insertPrint.reset();
        }
        tx.commit();
        // The batch may have added paths, so the cached count is dropped and the next
        // getFingerprintIndexedCount reads it anew.
        m_indexedCountValid = false;
        return true;
    } catch (const std::exception& e) {
        detail::logFailure("putFingerprintBatch", e);
        return false;
    }
}

// Adds the path alone, without a signature. The unindexed scans then pass over the font, which
// keeps one that yields no usable glyphs from being offered again; a path already present keeps
// its row and id.
bool FontDatabase::markFingerprintIndexed(const std::string& path)
{
    if (path.empty())
        return false;
    std::lock_guard lock(m_fingerprintMutex);
    if (!fingerprintReady())
        return false;
    // Dropped before the write, so a failed insert costs no more than a recount.
    m_indexedCountValid = false;
    try {
        SQLite::Statement q(*m_connections->fingerprint, "INSERT OR IGNORE INTO fp_paths (file_path) VALUES (?);");
        q.bind(1, normalizePath(path));
        q.exec();
        return true;
    } catch (const std::exception& e) {
        detail::logFailure("markFingerprintIndexed", e);
        return false;
    }
}

namespace {

// A stored `bitmask`: a signature, or a bitmap of an older version whose
// signature is computed with `function` (none: the row is skipped).
bool decodeStoredFingerprint(const GlyphFingerprintFunction& function, const SQLite::Column& blob, int32_t codePoint,
                             GlyphFingerprint& print)
{
    // The blob's length alone tells the two formats apart: exactly kBlobSize bytes is a signature,
    // and any other length is tried as an older bitmap.
    const auto length = static_cast<std::size_t>(blob.getBytes());
    if (length == GlyphFingerprint::kBlobSize)
        return GlyphFingerprint::fromBlob(blob.getBlob(), length, print);
    GlyphBitmapRows rows{};
    if (!function || !decodeLegacyGlyphBitmap(blob.getBlob(), length, rows))
        return false;
    print = function(std::vector<uint64_t>(rows.begin(), rows.end()), codePoint);
    return true;
}

}  // namespace

// Fills the map by normalized path. It is not cleared first, so entries from earlier calls stay
// unless the same key comes up again. True means the query ran, even if no font has the code
// point.
bool FontDatabase::getFeaturesForCodePoint(int32_t codePoint, std::unordered_map<std::string, GlyphFingerprint>& out)
{
    std::lock_guard lock(m_fingerprintMutex);
    if (!fingerprintReady())
        return false;
    try {
        SQLite::Statement q(*m_connections->fingerprint,
                            "SELECT p.file_path, f.bitmask FROM font_fingerprints f INNER JOIN fp_paths p ON "
                            "p.font_id = f.font_id WHERE f.code_point = ?;");
        q.bind(1, codePoint);
        while (q.executeStep()) {
            const SQLite::Column path = q.getColumn(0);
            const SQLite::Column blob = q.getColumn(1);
            GlyphFingerprint print;
            // A row that is null or cannot be decoded is left out, and the remaining fonts are
            // still returned.
            if (path.isNull() || blob.isNull() || !decodeStoredFingerprint(m_fingerprintFunction, blob, codePoint, print))
                continue;
            out[normalizePath(detail::text(path))] = print;
        }
        return true;
    } catch (const std::exception& e) {
        detail::logFailure("getFeaturesForCodePoint", e);
        return false;
    }
}

// Visits the indexed paths in ascending font_id. The callback runs with the store locked and the
// query open, so a slow one holds up other users of the store; a std::exception thrown from it
// ends the walk with false, after earlier paths were already handed over.
bool FontDatabase::visitFingerprintPaths(const std::function<void(int64_t fontId, const std::string& key)>& visit)
{
    std::lock_guard lock(m_fingerprintMutex);
    if (!fingerprintReady())
        return false;
    try {
        SQLite::Statement q(*m_connections->fingerprint, "SELECT font_id, file_path FROM fp_paths ORDER BY font_id;");
        while (q.executeStep()) {
            const SQLite::Column path = q.getColumn(1);
            if (!path.isNull())
                visit(q.getColumn(0).getInt64(), normalizePath(detail::text(path)));
        }
        return true;
    } catch (const std::exception& e) {
        detail::logFailure("visitFingerprintPaths", e);
        return false;
    }
}

// Gives ids instead of paths, in the same ascending order as visitFingerprintPaths, so a caller
// can resolve paths once and match several code points by id. The lock is released between the two
// calls, so paths may have been added since. The callback runs under the lock here too.
bool FontDatabase::visitFingerprintsOf(int32_t codePoint,
                                       const std::function<void(int64_t fontId, const GlyphFingerprint&)>& visit)
{
    std::lock_guard lock(m_fingerprintMutex);
    if (!fingerprintReady())
        return false;
    try {
        SQLite::Statement q(*m_connections->fingerprint,
                            "SELECT font_id, bitmask FROM font_fingerprints WHERE code_point = ? ORDER BY font_id;");
        q.bind(1, codePoint);
        while (q.executeStep()) {
            const SQLite::Column blob = q.getColumn(1);
            GlyphFingerprint print;
            if (blob.isNull() || !decodeStoredFingerprint(m_fingerprintFunction, blob, codePoint, print))
                continue;
            visit(q.getColumn(0).getInt64(), print);
        }
        return true;
    } catch (const std::exception& e) {
        detail::logFailure("visitFingerprintsOf", e);
        return false;
    }
}

// Returns bitmap rows, not signatures: a blob that decodeLegacyGlyphBitmap does not accept is left
// out, as is a pair with no stored row. The result can therefore lack paths or code points
// although the call returns true.
bool FontDatabase::getFingerprintsForPaths(const std::vector<std::string>& paths,
                                           const std::vector<int32_t>& codePoints,
                                           std::unordered_map<std::string, std::map<int32_t, GlyphBitmapRows>>& out)
{
    if (paths.empty() || codePoints.empty())
        return false;
    std::lock_guard lock(m_fingerprintMutex);
    if (!fingerprintReady())
        return false;
    try {
        SQLite::Statement q(*m_connections->fingerprint,
                            "SELECT f.bitmask FROM font_fingerprints f INNER JOIN fp_paths p ON p.font_id = f.font_id "
                            "WHERE p.file_path = ? AND f.code_point = ? LIMIT 1;");
        for (const auto& path : paths) {
            const std::string key = normalizePath(path);
            for (const int32_t cp : codePoints) {
                q.bind(1, key);
                q.bind(2, cp);
                if (q.executeStep()) {
                    const SQLite::Column blob = q.getColumn(0);
                    GlyphBitmapRows rows{};
                    if (decodeLegacyGlyphBitmap(blob.getBlob(), static_cast<std::size_t>(blob.getBytes()), rows))
                        out[key][cp] = rows;
                }
                // Needed after a hit and a miss alike, as the next pair binds the same statement;
                // the blob has been decoded by then.
                q.reset();
            }
        }
        return true;
    } catch (const std::exception& e) {
        detail::logFailure("getFingerprintsForPaths", e);
        return false;
    }
}

// Counts fp_paths rows, so fonts marked without a signature are included. Gives 0 while the store
// is not ready and -1 when the query throws; in neither case is the result cached, so a later call
// tries again.
int64_t FontDatabase::getFingerprintIndexedCount()
{
    std::lock_guard lock(m_fingerprintMutex);
    if (!fingerprintReady())
        return 0;
    if (m_indexedCountValid)
        return m_indexedCount;
    try {
        SQLite::Statement q(*m_connections->fingerprint, "SELECT COUNT(*) FROM fp_paths;");
        if (!q.executeStep())
            return 0;
        m_indexedCount = q.getColumn(0).getInt64();
        m_indexedCountValid = true;
        return m_indexedCount;
    } catch (const std::exception& e) {
        detail::logFailure("getFingerprintIndexedCount", e);
        return -1;
    }
}

// Loads all indexed keys into a set, then walks the catalogue and hands each path not in the set
// to onPath. A limit below 1 means no limit. With five local fonts, two of them indexed, limit 0
// returns 3 and limit 2 stops after the second find and returns 2. The result is -1 when the
// catalogue is not open or a query fails.
template <typename Fn>
int64_t FontDatabase::scanUnindexed(int32_t limit, Fn&& onPath)
{
    {
        // Not counted while the catalogue is not open: at start-up that is
        // not an empty library.
        std::lock_guard lock(m_catalogMutex);
        if (!catalogueReady())
            return -1;
    }
    std::unordered_set<std::string> indexed;
    {
        std::lock_guard lock(m_fingerprintMutex);
        if (!fingerprintReady())
            return 0;
        try {
            SQLite::Statement q(*m_connections->fingerprint, "SELECT file_path FROM fp_paths;");
            while (q.executeStep())
                if (!q.getColumn(0).isNull())
                    indexed.insert(normalizePath(detail::text(q.getColumn(0))));
        } catch (const std::exception& e) {
            // Without the indexed set every font would look unindexed.
            detail::logFailure("unindexed fingerprint scan", e);
            return -1;
        }
    }
    // The fingerprint lock is released before the catalogue lock is taken.
    std::lock_guard lock(m_catalogMutex);
    // Checked again because the catalogue lock was given up in between, and the connection may
    // have gone since.
    if (!m_connections->catalog)
        return -1;
    int64_t found = 0;
    try {
        // System fonts are what a package manager installed: the matcher
        // must find them too, so only remote (web) entries stay out.
        SQLite::Statement q(*m_connections->catalog, "SELECT file_path FROM fonts WHERE file_path NOT LIKE 'http%';");
        while (q.executeStep()) {
            if (q.getColumn(0).isNull())
                continue;
            // The path is handed on as the catalogue spells it; the normalized form serves only
            // for the lookup.
            std::string path = detail::text(q.getColumn(0));
            if (indexed.count(normalizePath(path)))
                continue;
            ++found;
            // Runs under the catalogue lock. Paths passed on before a later failure are not taken
            // back, so a collecting caller must discard them on -1.
            onPath(std::move(path));
            if (limit >= 1 && found >= limit)
                break;
        }
    } catch (const std::exception& e) {
        detail::logFailure("unindexed fingerprint scan", e);
        return -1;
    }
    return found;
}

int32_t FontDatabase::getUnindexedFingerprintCount()
{
    // Limit 0 counts to the end, and a -1 from the scan reaches the caller unchanged.
    return static_cast<int32_t>(scanUnindexed(0, [](std::string&&) {}));
}

std::vector<std::string> FontDatabase::getUnindexedFingerprintPaths(int32_t limit)
{
    std::vector<std::string> out;
    // Without a limit the full scan is used, and the cursor of the chunked fetch stays where it
    // is.
    if (limit < 1) {
        if (scanUnindexed(limit, [&](std::string&& path) { out.push_back(std::move(path)); }) < 0)
            out.clear();
        return out;
    }
    // The catalogue is read in rowid order from where the last fetch stopped,
    // a chunk at a time, and each path looked up in the index: a fetch late in
    // a pass costs what it reads, not the whole library. Once past the end it
    // goes round once from the start, so paths passed over are found again.
    constexpr int kChunkRows = 512;
    // The position is worked on in a local copy and stored only on a normal end. A fetch that
    // fails or finds a database closed returns nothing, and the next one starts from the same
    // place.
    const int64_t start = m_unindexedCursor.load();
    int64_t cursor = start;
    // A start at 0 already covers the whole table, so it counts as wrapped and the first empty
    // chunk ends the fetch.
    bool wrapped = start == 0;
    std::vector<std::pair<int64_t, std::string>> chunk;
    try {
        while (out.size() < std::size_t(limit)) {
            chunk.clear();
            {
                std::lock_guard lock(m_catalogMutex);
                if (!m_connections->catalog)
                    return {};
                SQLite::Statement q(*m_connections->catalog,
                                    "SELECT rowid, file_path FROM fonts WHERE rowid > ? AND file_path NOT LIKE 'http%' "
                                    "ORDER BY rowid LIMIT ?;");
                q.bind(1, static_cast<int64_t>(cursor));
                q.bind(2, kChunkRows);
                while (q.executeStep())
                    if (!q.getColumn(1).isNull())
                        chunk.emplace_back(q.getColumn(0).getInt64(), detail::text(q.getColumn(1)));
            }
            // No rows after the cursor means the end of the table: the first time the walk goes
            // back to the start, the second time it stops. This also ends the loop when the
            // catalogue has no local fonts.
            if (chunk.empty()) {
                if (wrapped)
                    break;
                wrapped = true;
                cursor = 0;
                continue;
            }
            bool fullCircle = false;
            {
                // The catalogue lock is released before the fingerprint lock is taken.
                std::lock_guard lock(m_fingerprintMutex);
                if (!fingerprintReady())
                    return {};
                // Prepared anew for each chunk, because the store is unlocked between chunks and
                // its connection is looked at again each time.
                SQLite::Statement known(*m_connections->fingerprint, "SELECT 1 FROM fp_paths WHERE file_path = ?;");
                for (auto& [rowid, path] : chunk) {
                    // Stops the second lap where the first began. With start 700 and rowids 1 to
                    // 1000, the first lap reads 701 to 1000, the second reads 1 to 512 and then
                    // 513 onwards, and 701 ends it. Row 700 itself is still checked, since the
                    // first lap began after it.
                    if (wrapped && start != 0 && rowid > start) {
                        fullCircle = true;
                        break;
                    }
                    // Advanced row by row, not by chunk, so rows read but not looked at are not
                    // lost: if the limit is reached at rowid 40 of a chunk from 1 to 512, the next
                    // fetch begins at 41.
                    cursor = rowid;
                    known.bind(1, normalizePath(path));
                    const bool indexed = known.executeStep();
                    known.reset();
                    if (indexed)
                        continue;
                    out.push_back(std::move(path));
                    if (out.size() >= std::size_t(limit))
                        break;
                }
            }
            if (fullCircle)
                break;
        }
    } catch (const std::exception& e) {
        detail::logFailure("unindexed fingerprint fetch", e);
        return {};
    }
    m_unindexedCursor = cursor;
    return out;
}

}  // namespace Kernova
