#pragma once

// The persistent cache of rendered specimens, "specimens.db" in the storage
// folder. One write connection, serialised by the write lock; one read-only
// connection per reading thread, so readers never wait for each other or for
// a writer (WAL). Images are stored compressed with qCompress.
//
// Lock order: the write lock and the readers lock are never held together.

#include <QByteArray>
#include <QImage>
#include <QString>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct sqlite3;

struct SpecimenCacheEntry {
    std::string cacheKey;
    std::string filePath;
    int64_t lastWriteTime = 0;
    int64_t fileSize = 0;
    std::string previewText;
    int targetHeight = 0;
    int width = 0;
    int height = 0;
    int format = 0;   // 1: ARGB32 premultiplied, 0: 8-bit grey
    QByteArray data;  // qCompress'ed pixel buffer
};

class SpecimenDatabase {
public:
    static SpecimenDatabase& instance();

    // An instance whose file lives in `folder`; an empty folder means the
    // storage folder of the font database, looked up at every initialize.
    explicit SpecimenDatabase(std::filesystem::path folder = {});
    ~SpecimenDatabase();
    SpecimenDatabase(const SpecimenDatabase&) = delete;
    SpecimenDatabase& operator=(const SpecimenDatabase&) = delete;

    // 40 lower-case hex digits naming one specimen.
    static std::string makeCacheKey(const std::string& path, int64_t lastWriteTime, int64_t fileSize,
                                    const std::string& previewText, int targetHeight);

    bool initialize();
    // False on the main thread, which never reads the file.
    bool getSpecimen(const std::string& key, QImage& out);
    bool hasSpecimen(const std::string& key);
    bool putSpecimen(const std::string& key, const std::string& filePath, int64_t lastWriteTime, int64_t fileSize,
                     const std::string& previewText, int targetHeight, const QImage& image);
    bool putSpecimenBatch(const std::vector<SpecimenCacheEntry>& entries);
    // Removes every specimen of these files, in chunks that are each removed
    // whole; false (logged) when a chunk could not be, leaving it in place.
    [[nodiscard]] bool removeForFile(const std::vector<std::string>& filePaths);
    [[nodiscard]] bool clearCache();
    int64_t count();
    int64_t totalBytes();
    [[nodiscard]] bool checkpoint(bool truncate);
    void shutdown();

    std::string databasePath() const;

    // The stored form of an image: grey stays grey (format 0), everything
    // else becomes premultiplied ARGB (format 1).
    static QImage storedForm(const QImage& image, int& format);
    // Decodes a stored row; a null image when the blob does not hold the
    // whole picture.
    static QImage decodeStored(int width, int height, int format, const QByteArray& blob);
    static QImage decodeStored(int width, int height, int format, const uchar* blob, qsizetype length);

    // Called after each initialize() that opened the file, on the thread
    // that opened it (the provider opens its loaders' readers then). Removal
    // waits for a call under way.
    int addOpenListener(std::function<void()> listener);
    void removeOpenListener(int id);

    // Opens the calling thread's read connection and prepares its lookups,
    // so its first read pays for neither. False while the file is not open.
    bool prepareReader();

    // Told the number of paths of every delete chunk, before it runs.
    void setDeleteChunkObserver(std::function<void(std::size_t)> observer);

    static constexpr std::size_t kDeleteChunk = 300;
    static constexpr std::size_t kMaxReaders = 32;

private:
    struct ReadConnection;

    bool initWriteConnectionLocked();
    void closeWriteLocked();
    std::shared_ptr<ReadConnection> readConnection();
    std::string computeDatabasePath() const;

    const std::filesystem::path m_folder;

    mutable std::mutex m_writeMutex;
    sqlite3* m_write = nullptr;
    bool m_open = false;
    std::string m_path;

    std::mutex m_readersMutex;
    std::map<quintptr, std::shared_ptr<ReadConnection>> m_readers;
    std::string m_readPath;  // m_path as the readers open it, under the readers lock

    std::function<void(std::size_t)> m_onDeleteChunk;

    std::mutex m_listenersMutex;  // never held with the other two
    std::map<int, std::function<void()>> m_openListeners;
    int m_nextListener = 1;
};
