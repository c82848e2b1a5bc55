/*
 * Keeps rendered specimens in an SQLite file, each under a hash of the font path, file time and
 * size, text and height. initialize comes first: it opens the write connection, hands the path to
 * the readers, then calls the open listeners. Writes share one connection under m_writeMutex,
 * while lookups use a read-only connection of the calling thread, opened at its first read and
 * kept in m_readers. putSpecimen compresses the pixels itself and a batch brings them compressed;
 * getSpecimen inflates them through decodeStored, which refuses a row that cannot fill its
 * picture. shutdown checkpoints the log before it closes the connections.
 */
#include "render/SpecimenDatabase.h"

#include "db/FontDatabase.h"
#include "platform/Logger.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QThread>

#include <sqlite3.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <system_error>
#include <thread>

namespace {

// Run in this order on the write connection, stopping at the first failure. The separate read
// connections depend on WAL: with it a reader goes on seeing the last committed state while a
// write is under way. A negative cache_size counts KiB, so -8000 is about 8 MB, and busy_timeout
// counts milliseconds.
constexpr const char* kWritePragmas[] = {
    "PRAGMA journal_mode = WAL;",   "PRAGMA synchronous  = NORMAL;", "PRAGMA busy_timeout = 200;",
    "PRAGMA cache_size   = -8000;", "PRAGMA temp_store   = MEMORY;",
};

// These run at every open and do nothing when the table or index is already there. IF NOT EXISTS
// looks at the name alone, so editing a column here does not change a table in an existing file.
constexpr const char* kSchema[] = {
    "CREATE TABLE IF NOT EXISTS specimen_cache (cache_key TEXT PRIMARY KEY, file_path TEXT NOT NULL, "
    "last_write_time INTEGER NOT NULL, file_size INTEGER NOT NULL, preview_text TEXT NOT NULL, target_height INTEGER "
    "NOT NULL, width INTEGER NOT NULL, height INTEGER NOT NULL, format INTEGER NOT NULL, data_blob BLOB NOT NULL, "
    "byte_size INTEGER NOT NULL, last_accessed INTEGER NOT NULL, created_at INTEGER NOT NULL);",
    "CREATE INDEX IF NOT EXISTS idx_specimen_path ON specimen_cache(file_path);",
    "CREATE INDEX IF NOT EXISTS idx_specimen_lru  ON specimen_cache(last_accessed);",
};

// The thirteen columns stand in the order of the bind indexes in bindEntry, so the two must change
// together. OR REPLACE lets a second store under the same key overwrite the first instead of
// failing on the primary key.
constexpr const char* kInsert =
    "INSERT OR REPLACE INTO specimen_cache (cache_key, file_path, last_write_time, file_size, preview_text, "
    "target_height, width, height, format, data_blob, byte_size, last_accessed, created_at) VALUES (?, ?, ?, ?, ?, ?, "
    "?, ?, ?, ?, ?, ?, ?);";
// getSpecimen reads these four columns by position, 0 to 3.
constexpr const char* kSelect = "SELECT width, height, format, data_blob FROM specimen_cache WHERE cache_key = ?;";
constexpr const char* kExists = "SELECT 1 FROM specimen_cache WHERE cache_key = ? LIMIT 1;";
// Takes one path twice, once with back slashes and once with forward slashes, so a row is found
// whichever of the two its path was stored with.
constexpr const char* kDelete = "DELETE FROM specimen_cache WHERE file_path = ? OR file_path = ?;";
constexpr const char* kCount = "SELECT COUNT(*) FROM specimen_cache;";
// SUM over an empty table is NULL; COALESCE turns that into 0.
constexpr const char* kTotal = "SELECT COALESCE(SUM(byte_size), 0) FROM specimen_cache;";

// Size of the "-wal" file above which putSpecimenBatch folds the log back into the database.
constexpr int64_t kWalCheckpointBytes = 32LL * 1024 * 1024;

// A prepared statement released at scope end.
class Stmt {
public:
    Stmt(sqlite3* db, const char* sql)
    {
        // A statement that fails to prepare leaves the object false, which callers must test
        // before they bind or step. The reason is then still in the connection's error text.
        if (db && sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr) != SQLITE_OK)
            m_stmt = nullptr;
    }
    ~Stmt() { sqlite3_finalize(m_stmt); }
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;
    explicit operator bool() const { return m_stmt != nullptr; }
    sqlite3_stmt* get() const { return m_stmt; }

    // Each bind answers whether SQLite took the value.
    [[nodiscard]] bool text(int i, const std::string& s)
    {
        // SQLITE_TRANSIENT makes SQLite copy the bytes at once, so the string may change or go
        // away before step runs.
        return sqlite3_bind_text(m_stmt, i, s.data(), int(s.size()), SQLITE_TRANSIENT) == SQLITE_OK;
    }
    [[nodiscard]] bool integer(int i, int64_t v) { return sqlite3_bind_int64(m_stmt, i, v) == SQLITE_OK; }
    [[nodiscard]] bool blob(int i, const QByteArray& b)
    {
        return sqlite3_bind_blob(m_stmt, i, b.constData(), int(b.size()), SQLITE_TRANSIENT) == SQLITE_OK;
    }
    [[nodiscard]] int step() { return sqlite3_step(m_stmt); }
    void reset()
    {
        // SQLite refuses new values on a stepped statement until it has been reset. Clearing the
        // bindings also lets go of the copied blob of the last row.
        sqlite3_reset(m_stmt);
        sqlite3_clear_bindings(m_stmt);
    }

private:
    sqlite3_stmt* m_stmt = nullptr;
};

std::string errorText(sqlite3* db)
{
    // The message belongs to the connection and a later call on it may overwrite it, so it is
    // copied out here, before any rollback or reset runs.
    const char* message = db ? sqlite3_errmsg(db) : nullptr;
    return message ? message : "";
}

// Runs `sql`; on failure `error` holds SQLite's message.
bool exec(sqlite3* db, const char* sql, std::string* error = nullptr)
{
    char* message = nullptr;
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &message);
    if (rc != SQLITE_OK && error)
        *error = message ? message : sqlite3_errstr(rc);
    // The message is allocated by SQLite and must go back through its own free, which accepts null
    // when there was no error.
    sqlite3_free(message);
    return rc == SQLITE_OK;
}

bool onMainThread()
{
    // Without an application object no thread counts as the main one, and getSpecimen then reads
    // from whichever thread calls it.
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

int64_t nowSeconds()
{
    return QDateTime::currentSecsSinceEpoch();
}

// Binds one row of the insert; false when SQLite refused a value.
[[nodiscard]] bool bindEntry(Stmt& s, const std::string& key, const std::string& path, int64_t lastWrite,
                             int64_t size, const std::string& text, int targetHeight, int width, int height, int format,
                             const QByteArray& data, int64_t now)
{
    // Stops at the first value SQLite refuses. Index 11 stores the compressed length, which
    // totalBytes adds up, and a new row gets the same time for its last access and its creation.
    return s.text(1, key) && s.text(2, path) && s.integer(3, lastWrite) && s.integer(4, size) && s.text(5, text)
           && s.integer(6, targetHeight) && s.integer(7, width) && s.integer(8, height) && s.integer(9, format)
           && s.blob(10, data) && s.integer(11, data.size()) && s.integer(12, now) && s.integer(13, now);
}

// Runs `sql` on the write connection, logging a failure under `operation`.
bool execLogged(sqlite3* db, const char* sql, const char* operation)
{
    std::string error;
    if (exec(db, sql, &error))
        return true;
    logError(std::string("SpecimenDatabase ") + operation + " failed: " + error);
    return false;
}

}  // namespace

// One thread's read-only connection with its two lookups prepared once.
struct SpecimenDatabase::ReadConnection {
    sqlite3* db = nullptr;
    bool ok = false;
    // Both stay null until lookup first needs them, and are then kept for the life of the
    // connection.
    sqlite3_stmt* select = nullptr;
    sqlite3_stmt* exists = nullptr;
    ~ReadConnection()
    {
        // The statements go before their connection: sqlite3_close_v2 would otherwise keep it half
        // open until the last one is finalized. All three calls accept null, so a connection that
        // failed to open is released here too.
        sqlite3_finalize(select);
        sqlite3_finalize(exists);
        sqlite3_close_v2(db);
    }
    // The statement, reset and bound to `key`; null when it cannot be prepared.
    sqlite3_stmt* lookup(sqlite3_stmt*& stmt, const char* sql, const std::string& key)
    {
        // The statement is passed by reference, so the one prepared here lands in the member and
        // later calls skip this step. A failure leaves null behind, and the next call tries again.
        if (!stmt && sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) != SQLITE_OK) {
            sqlite3_finalize(stmt);
            stmt = nullptr;
            return nullptr;
        }
        sqlite3_reset(stmt);
        // The caller steps the statement and must reset it afterwards, which getSpecimen and
        // hasSpecimen leave to StatementUse.
        if (sqlite3_bind_text(stmt, 1, key.data(), int(key.size()), SQLITE_TRANSIENT) != SQLITE_OK)
            return nullptr;
        return stmt;
    }
};

// Resets a cached statement at scope end, so it holds no read transaction.
class StatementUse {
public:
    explicit StatementUse(sqlite3_stmt* stmt) : m_stmt(stmt) {}
    ~StatementUse()
    {
        if (m_stmt) {
            // A SELECT left on its row keeps its snapshot of the file open, and a checkpoint
            // cannot reset the log past a snapshot still in use.
            sqlite3_reset(m_stmt);
            sqlite3_clear_bindings(m_stmt);
        }
    }
    StatementUse(const StatementUse&) = delete;
    StatementUse& operator=(const StatementUse&) = delete;

private:
    sqlite3_stmt* m_stmt;
};

SpecimenDatabase& SpecimenDatabase::instance()
{
    static SpecimenDatabase db;
    return db;
}

SpecimenDatabase::SpecimenDatabase(std::filesystem::path folder) : m_folder(std::move(folder)) {}

SpecimenDatabase::~SpecimenDatabase()
{
    shutdown();
}

// Joins all inputs with "|" and hashes them, so a change to the font file, the text or the height
// gives a new key. Path "/F/A.ttf", time 5, size 9, text "Ab" and height 40 give
// "v4_antitofu|/f/a.ttf|5|9|Ab|40": the path is lower-cased, the text is not. Changing the prefix
// makes every stored row unreachable by key.
std::string SpecimenDatabase::makeCacheKey(const std::string& path, int64_t lastWriteTime, int64_t fileSize,
                                           const std::string& previewText, int targetHeight)
{
    // Concatenated, never substituted: a "%2" inside a path or text stays text.
    const QString text = QStringLiteral("v4_antitofu|") + QString::fromUtf8(path).toLower() + QLatin1Char('|')
                         + QString::number(quint64(lastWriteTime)) + QLatin1Char('|') + QString::number(quint64(fileSize))
                         + QLatin1Char('|') + QString::fromUtf8(previewText) + QLatin1Char('|')
                         + QString::number(targetHeight);
    return QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha1).toHex().toStdString();
}

std::string SpecimenDatabase::computeDatabasePath() const
{
    // The error-code forms are used so that a folder that cannot be examined or created does not
    // throw.
    std::filesystem::path root = m_folder.empty() ? std::filesystem::path(Kernova::FontDatabase::getDataDirectory()) : m_folder;
    std::error_code ec;
    if (!std::filesystem::exists(root, ec))
        std::filesystem::create_directories(root, ec);  // a failure shows when the file is opened
    return (root / "specimens.db").string();
}

std::string SpecimenDatabase::databasePath() const
{
    std::lock_guard lock(m_writeMutex);
    return m_path;
}

bool SpecimenDatabase::initialize()
{
    bool opened = false;
    std::string path;
    {
        std::lock_guard lock(m_writeMutex);
        // The path is worked out before the connection opens, because initWriteConnectionLocked
        // opens m_path.
        m_path = computeDatabasePath();
        path = m_path;
        opened = initWriteConnectionLocked();
    }
    {
        std::lock_guard lock(m_readersMutex);
        // Set after the write lock is released, as the two locks are never held together, and
        // before the listeners run, since a listener calling prepareReader needs this path. Until
        // it is set, readConnection returns null.
        m_readPath = std::move(path);
    }
    if (opened) {
        // Listeners run with this lock held, so a listener that adds or removes a listener would
        // block itself for good. The write and readers locks are free by now, so a listener may
        // open read connections.
        std::lock_guard lock(m_listenersMutex);
        for (const auto& [id, listener] : m_openListeners)
            listener();
    }
    return opened;
}

int SpecimenDatabase::addOpenListener(std::function<void()> listener)
{
    std::lock_guard lock(m_listenersMutex);
    // Ids count up and are not handed out again, so a stale id cannot remove a later listener.
    const int id = m_nextListener++;
    m_openListeners.emplace(id, std::move(listener));
    return id;
}

void SpecimenDatabase::removeOpenListener(int id)
{
    std::lock_guard lock(m_listenersMutex);
    m_openListeners.erase(id);
}

void SpecimenDatabase::closeWriteLocked()
{
    // The caller holds m_writeMutex. Closing null does nothing, so this also serves before the
    // first open and after a failed one.
    sqlite3_close_v2(m_write);
    m_write = nullptr;
    m_open = false;
}

bool SpecimenDatabase::initWriteConnectionLocked()
{
    // A repeated initialize keeps the open connection and still answers true, so the listeners are
    // called again.
    if (m_open && m_write)
        return true;
    logInfo("Initializing Specimen SQLite database (WAL, write connection): " + m_path);
    closeWriteLocked();
    std::string error;
    if (sqlite3_open_v2(m_path.c_str(), &m_write, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                        nullptr)
        != SQLITE_OK) {
        // SQLite usually gives back a handle even when the open fails, and the reason is read from
        // it. The handle stays in m_write until the next closeWriteLocked.
        error = errorText(m_write);
    } else {
        for (const char* sql : kWritePragmas)
            if (error.empty())
                exec(m_write, sql, &error);
        for (const char* sql : kSchema)
            if (error.empty())
                exec(m_write, sql, &error);
    }
    if (!error.empty()) {
        logError("SpecimenDatabase::initWriteConnectionLocked: " + error);
        m_open = false;
        return false;
    }
    m_open = true;
    logInfo("Specimen SQLite write connection initialized successfully.");
    return true;
}

std::shared_ptr<SpecimenDatabase::ReadConnection> SpecimenDatabase::readConnection()
{
    // Under the readers lock alone: a reader never waits for a write (a
    // batch, a removal or a VACUUM holds the write lock throughout).
    const auto thread = quintptr(QThread::currentThreadId());
    std::lock_guard lock(m_readersMutex);
    // The shared pointer keeps the connection alive for the caller even if another thread empties
    // the map meanwhile.
    if (auto it = m_readers.find(thread); it != m_readers.end())
        return it->second;
    const std::string& path = m_readPath;
    if (path.empty())
        return nullptr;
    // Connections still in use by their thread close when that use ends.
    if (m_readers.size() >= kMaxReaders)
        m_readers.clear();
    auto conn = std::make_shared<ReadConnection>();
    // NOMUTEX drops SQLite's own locking on the connection, so two threads must not use it at the
    // same time. Keying the map by thread id keeps to that rule.
    const int rc = sqlite3_open_v2(path.c_str(), &conn->db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        logWarn("SpecimenDatabase: read-only conn open failed (" + std::to_string(rc) + "): " + path);
    } else {
        // Tuning only: a reader that cannot take it still reads correctly.
        execLogged(conn->db, "PRAGMA busy_timeout = 50;", "reader busy timeout");
        execLogged(conn->db, "PRAGMA cache_size   = -4000;", "reader cache size");
        conn->ok = true;
    }
    // A connection that failed to open is stored as well, with `ok` false, so callers must test
    // `ok` and not just the pointer. The thread gets the same one back until the map is cleared.
    m_readers[thread] = conn;
    return conn;
}

QImage SpecimenDatabase::storedForm(const QImage& image, int& format)
{
    // QImage shares its pixels between copies, so an image already in a stored format is returned
    // without copying them. The number set here must be the one decodeStored reads.
    if (image.format() == QImage::Format_Grayscale8) {
        format = 0;
        return image;
    }
    format = 1;
    return image.format() == QImage::Format_ARGB32_Premultiplied
               ? image
               : image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QImage SpecimenDatabase::decodeStored(int width, int height, int format, const QByteArray& blob)
{
    return decodeStored(width, height, format, reinterpret_cast<const uchar*>(blob.constData()), blob.size());
}

QImage SpecimenDatabase::decodeStored(int width, int height, int format, const uchar* blob, qsizetype length)
{
    // The first four bytes are the length that qCompress writes, so a blob of four bytes or fewer
    // holds no pixels.
    if (width < 1 || height < 1 || !blob || length <= 4)
        return {};
    const QImage::Format qf = format == 0 ? QImage::Format_Grayscale8 : QImage::Format_ARGB32_Premultiplied;
    const int64_t pixelBytes = format == 0 ? 1 : 4;
    // Rows are padded to 4 bytes; the image must be readable whole.
    const int64_t bytesPerLine = (int64_t(width) * pixelBytes + 3) / 4 * 4;
    // A grey picture 5 wide and 10 high has rows of (5 + 3) / 4 * 4 = 8 bytes and needs 80; as
    // ARGB its rows take 20 bytes and it needs 200. The limit of 2^31 keeps the number within
    // zlib's 32-bit output counter.
    const int64_t needed = bytesPerLine * height;
    if (needed > (int64_t(1) << 31))
        return {};
    // qCompress puts the uncompressed length first (big-endian). A row that
    // announces less than the picture, or far more, is refused before any
    // memory is set aside for it.
    const int64_t declared =
        (int64_t(blob[0]) << 24) | (int64_t(blob[1]) << 16) | (int64_t(blob[2]) << 8) | int64_t(blob[3]);
    // For the grey picture of 80 bytes, declared lengths from 80 to 88 pass, while 79 and 89 are
    // refused.
    if (declared < needed || declared > needed + bytesPerLine)
        return {};
    // Inflated straight into the picture's own rows (QImage pads rows to 4
    // bytes as well): no copy of the blob and none of the pixels.
    QImage image(width, height, qf);
    // Inflating writes `needed` bytes across the rows in one run, so the image must exist and have
    // exactly the row length reckoned above.
    if (image.isNull() || image.bytesPerLine() != bytesPerLine)
        return {};
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        return {};
    // zlib's own stream starts after the four length bytes. The cast only suits zlib's non-const
    // field; inflate does not write to its input.
    z.next_in = const_cast<Bytef*>(blob + 4);
    z.avail_in = uInt(length - 4);
    z.next_out = image.bits();
    z.avail_out = uInt(needed);
    const int rc = inflate(&z, Z_FINISH);
    const uint64_t produced = z.total_out;
    inflateEnd(&z);
    // The stream must fill the picture; a longer one (up to a row's
    // slack, allowed above) is cut at the picture's end.
    if (produced < uint64_t(needed) || (rc != Z_STREAM_END && rc != Z_BUF_ERROR && rc != Z_OK))
        return {};
    return image;
}

bool SpecimenDatabase::getSpecimen(const std::string& key, QImage& out)
{
    if (key.empty() || onMainThread())
        return false;
    const auto conn = readConnection();
    if (!conn || !conn->ok)
        return false;
    sqlite3_stmt* s = conn->lookup(conn->select, kSelect, key);
    if (!s)
        return false;
    StatementUse use(s);
    // No row means a miss, and a read error is answered the same way; `out` is left alone in both
    // cases.
    if (sqlite3_step(s) != SQLITE_ROW)
        return false;
    const int width = sqlite3_column_int(s, 0);
    const int height = sqlite3_column_int(s, 1);
    const int format = sqlite3_column_int(s, 2);
    // This pointer is valid only until the statement is stepped, reset or finalized, so the
    // picture is decoded before `use` goes out of scope.
    const auto* data = static_cast<const uchar*>(sqlite3_column_blob(s, 3));
    const int length = sqlite3_column_bytes(s, 3);
    QImage image = decodeStored(width, height, format, data, data ? length : 0);
    if (image.isNull())
        return false;
    out = std::move(image);
    return true;
}

bool SpecimenDatabase::hasSpecimen(const std::string& key)
{
    if (key.empty())
        return false;
    const auto conn = readConnection();
    if (!conn || !conn->ok)
        return false;
    sqlite3_stmt* s = conn->lookup(conn->exists, kExists, key);
    if (!s)
        return false;
    StatementUse use(s);
    // Looks for the row alone without decoding it, so getSpecimen may still refuse the blob of a
    // key found here.
    return sqlite3_step(s) == SQLITE_ROW;
}

bool SpecimenDatabase::prepareReader()
{
    const auto conn = readConnection();
    if (!conn || !conn->ok)
        return false;
    // Preparing reads the schema, which a first lookup would otherwise pay for.
    const std::string none;
    // The lookups are bound but not stepped: the aim is only to have both statements compiled and
    // kept in the connection.
    const bool prepared = conn->lookup(conn->select, kSelect, none) && conn->lookup(conn->exists, kExists, none);
    sqlite3_reset(conn->select);
    sqlite3_reset(conn->exists);
    return prepared;
}

bool SpecimenDatabase::putSpecimen(const std::string& key, const std::string& filePath, int64_t lastWriteTime,
                                   int64_t fileSize, const std::string& previewText, int targetHeight,
                                   const QImage& image)
{
    if (key.empty() || image.isNull())
        return false;
    int format = 1;
    const QImage stored = storedForm(image, format);
    // Compresses whole rows, padding included, which is the layout decodeStored expects. This runs
    // before the lock is taken, so other writers do not wait for the compression.
    const QByteArray data =
        qCompress(reinterpret_cast<const uchar*>(stored.constBits()), qsizetype(stored.sizeInBytes()), -1);
    if (data.isEmpty())
        return false;
    const int64_t now = nowSeconds();
    std::lock_guard lock(m_writeMutex);
    if (!m_open)
        return false;
    Stmt s(m_write, kInsert);
    if (!s) {
        logError("SpecimenDatabase::putSpecimen: " + errorText(m_write));
        return false;
    }
    if (!bindEntry(s, key, filePath, lastWriteTime, fileSize, previewText, targetHeight, stored.width(),
                   stored.height(), format, data, now)
        || s.step() != SQLITE_DONE) {
        logError("SpecimenDatabase::putSpecimen: " + errorText(m_write));
        return false;
    }
    return true;
}

bool SpecimenDatabase::putSpecimenBatch(const std::vector<SpecimenCacheEntry>& entries)
{
    if (entries.empty())
        return true;
    std::string walPath;
    {
        // The lock covers the whole transaction. All writers share one connection, so a statement
        // from another thread would otherwise end up inside this batch and be rolled back with it.
        std::lock_guard lock(m_writeMutex);
        if (!m_open)
            return false;
        if (!exec(m_write, "BEGIN TRANSACTION;")) {
            if (const std::string e = errorText(m_write); !e.empty())
                logError("SpecimenDatabase BEGIN TRANSACTION: " + e);
            return false;
        }
        const int64_t now = nowSeconds();
        std::string error;
        {
            // The inner scope finalizes the insert before COMMIT or ROLLBACK runs.
            Stmt s(m_write, kInsert);
            if (!s)
                error = errorText(m_write);
            for (const SpecimenCacheEntry& e : entries) {
                if (!error.empty())
                    break;
                // An entry without a key or data is passed over and does not fail the batch.
                if (e.cacheKey.empty() || e.data.isEmpty())
                    continue;
                if (!bindEntry(s, e.cacheKey, e.filePath, e.lastWriteTime, e.fileSize, e.previewText,
                               e.targetHeight, e.width, e.height, e.format, e.data, now)
                    || s.step() != SQLITE_DONE)
                    error = errorText(m_write);
                // The error text was taken before this reset, and the reset readies the statement
                // for the next entry.
                s.reset();
            }
        }
        if (!error.empty()) {
            logError("SpecimenDatabase::putSpecimenBatch: " + error);
            execLogged(m_write, "ROLLBACK;", "batch rollback");
            return false;
        }
        if (!execLogged(m_write, "COMMIT;", "batch commit")) {
            execLogged(m_write, "ROLLBACK;", "batch rollback");
            return false;
        }
        walPath = m_path + "-wal";
        std::error_code ec;
        // The batch is committed by now, so a missing log file or a failed checkpoint does not
        // change the result. TRUNCATE cuts the log back to zero bytes once its pages are in the
        // database.
        const auto walSize = std::filesystem::file_size(walPath, ec);
        if (!ec && int64_t(walSize) > kWalCheckpointBytes)
            execLogged(m_write, "PRAGMA wal_checkpoint(TRUNCATE);", "checkpoint");
    }
    return true;
}

void SpecimenDatabase::setDeleteChunkObserver(std::function<void(std::size_t)> observer)
{
    // Waits for a chunk being removed, so the observer is not replaced while it runs.
    std::lock_guard lock(m_writeMutex);
    m_onDeleteChunk = std::move(observer);
}

bool SpecimenDatabase::removeForFile(const std::vector<std::string>& filePaths)
{
    // 700 paths make chunks of 300, 300 and 100 with two pauses between them. The lock is taken
    // anew for each chunk and is free during the pause. If a chunk fails, the ones before it stay
    // removed and the ones after it are not tried. An empty list succeeds even when the cache is
    // not open.
    for (std::size_t start = 0; start < filePaths.size(); start += kDeleteChunk) {
        if (start > 0)  // lets other writers in between chunks
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        const std::size_t end = std::min(filePaths.size(), start + kDeleteChunk);
        std::lock_guard lock(m_writeMutex);
        if (!m_open) {
            logError("SpecimenDatabase::removeForFile: the specimen cache is not open");
            return false;
        }
        // Called with the write lock held, so the observer must not call a method that writes to
        // this database.
        if (m_onDeleteChunk)
            m_onDeleteChunk(end - start);
        Stmt s(m_write, kDelete);
        if (!s) {
            logError("SpecimenDatabase::removeForFile: " + errorText(m_write));
            return false;
        }
        // A chunk is removed whole or not at all: without its transaction
        // the deletes are not run one by one.
        if (!execLogged(m_write, "BEGIN TRANSACTION;", "removal begin"))
            return false;
        std::string error;
        for (std::size_t i = start; i < end && error.empty(); ++i) {
            // "C:\Fonts/a.ttf" is looked up as "C:\Fonts\a.ttf" and as "C:/Fonts/a.ttf". A path
            // with no rows is not an error, as the DELETE still ends with SQLITE_DONE.
            std::string back = filePaths[i], forward = filePaths[i];
            std::replace(back.begin(), back.end(), '/', '\\');
            std::replace(forward.begin(), forward.end(), '\\', '/');
            if (!s.text(1, back) || !s.text(2, forward) || s.step() != SQLITE_DONE)
                error = errorText(m_write);
            s.reset();
        }
        if (!error.empty()) {
            logError("SpecimenDatabase::removeForFile: " + error);
            execLogged(m_write, "ROLLBACK;", "removal rollback");
            return false;
        }
        if (!execLogged(m_write, "COMMIT;", "removal commit")) {
            execLogged(m_write, "ROLLBACK;", "removal rollback");
            return false;
        }
    }
    return true;
}

bool SpecimenDatabase::clearCache()
{
    std::lock_guard lock(m_writeMutex);
    if (!m_open) {
        logError("SpecimenDatabase::clearCache: the specimen cache is not open");
        return false;
    }
    std::string error;
    // VACUUM cannot run inside a transaction, so the two statements run on their own. If only
    // VACUUM fails, the rows are gone although the answer is false.
    if (exec(m_write, "DELETE FROM specimen_cache;", &error) && exec(m_write, "VACUUM;", &error)) {
        logInfo("Specimen disk cache cleared and database vacuumed.");
        return true;
    }
    logError("SpecimenDatabase::clearCache: " + error);
    return false;
}

int64_t SpecimenDatabase::count()
{
    const auto conn = readConnection();
    if (!conn || !conn->ok)
        return 0;
    // Zero stands for an empty cache and also for one that cannot be read. The statement is
    // declared after `conn`, so it is finalized before the connection can close.
    Stmt s(conn->db, kCount);
    return s && s.step() == SQLITE_ROW ? sqlite3_column_int64(s.get(), 0) : 0;
}

int64_t SpecimenDatabase::totalBytes()
{
    const auto conn = readConnection();
    if (!conn || !conn->ok)
        return 0;
    Stmt s(conn->db, kTotal);
    return s && s.step() == SQLITE_ROW ? sqlite3_column_int64(s.get(), 0) : 0;
}

bool SpecimenDatabase::checkpoint(bool truncate)
{
    std::lock_guard lock(m_writeMutex);
    // PASSIVE copies what it can without waiting for readers or writers, while TRUNCATE waits for
    // them within the busy timeout and then empties the log file.
    return m_open
           && execLogged(m_write, truncate ? "PRAGMA wal_checkpoint(TRUNCATE);" : "PRAGMA wal_checkpoint(PASSIVE);",
                         "checkpoint");
}

void SpecimenDatabase::shutdown()
{
    (void)checkpoint(true);  // a failure is logged; the file stays consistent without it
    {
        // The checkpoint above takes this same lock and needs the open connection, so it has to
        // finish before this block starts.
        std::lock_guard lock(m_writeMutex);
        closeWriteLocked();
    }
    std::lock_guard lock(m_readersMutex);
    // Drops the map's share only: a thread in the middle of a read keeps its connection until that
    // read ends.
    m_readers.clear();
}
