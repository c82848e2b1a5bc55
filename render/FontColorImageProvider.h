#pragma once

// The image provider behind every specimen picture, registered as "fontcolor"
// and "fontspecimen" on the main engine (which owns it). Each request runs on
// the provider's own thread pool, so a slow font never holds up the other
// cards. Answers come from a memory cache, then specimens.db, then the
// renderer; identical requests that meet render once. Every failure is a
// null image, which QML reports as Image.Error.
//
// The engine asks for responses on its image reader thread. A lone request
// (no other response of this provider under way) whose picture is in memory
// or specimens.db is answered there, without the pool's two hand-offs; while
// others are under way, requests go to the pool, whose threads read side by
// side, and so does anything that has to be drawn or downloaded.
//
// A Google Fonts family without a local file is first drawn from a micro
// subset holding only the text's characters; when none can be had its file
// goes to the provider's own download queue and the answer is a null image
// until the catalogue reports the file (the views then ask again).
//
// The provider mutex guards both caches, their limits and the in-flight
// table; it is never held while resolving fonts, reading the database or
// rendering.

#include "render/SpecimenCatalog.h"
#include "render/SpecimenFontResolver.h"
#include "render/SpecimenRenderCall.h"
#include "render/SpecimenRequest.h"

#include <QCache>
#include <QHash>
#include <QImage>
#include <QMetaObject>
#include <QMutex>
#include <QQuickAsyncImageProvider>
#include <QThreadPool>

#include <QWaitCondition>

#include <atomic>
#include <functional>
#include <memory>

class QQmlEngine;
class SpecimenDatabase;

namespace Kernova::Google {
class GoogleFontDownloadQueue;
}

class FontColorImageProvider : public QQuickAsyncImageProvider {
public:
    // `catalog` is the catalogue model's row interface (may be null);
    // `database` the specimen store the program opened; `render` draws a
    // specimen (specimenRenderer() over the program's renderers).
    FontColorImageProvider(Kernova::SpecimenCatalog* catalog, SpecimenDatabase* database,
                           Kernova::SpecimenRenderFunction render);
    // Asked (on a loader thread) when a full cache lets pictures go, so
    // their memory can go back to the system; set before the first request.
    void setFreedMemoryRequest(std::function<void()> request) { m_freedMemory = std::move(request); }
    // Stops (see stop()) and frees the caches.
    ~FontColorImageProvider() override;

    // Stops taking work, for good: the download queue is stopped (its
    // transfers cancelled), waiters wake, requests queued or made from now on
    // are answered with no picture without reading the catalogue or a file;
    // returns once no request runs. The catalogue and the database may go
    // after it returns. Safe to call again.
    void stop();
    // Ties the provider's work to `engine`, which owns it: as the engine
    // goes, the provider stops while the engine's image reader still runs.
    // Every answer then reaches the reader, which deletes the response; the
    // engine keeps a provider for as long as a response of it lives, so
    // without this an answer sent after the reader ended would keep the
    // provider, and its loaders, for ever. The catalogue must outlive the
    // engine.
    void stopWith(QQmlEngine& engine);

    QQuickImageResponse* requestImageResponse(const QString& id, const QSize& requestedSize) override;

    // The request itself, on the calling thread; writes the size of a
    // non-null answer through `size`.
    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize);

    // Opens specimens.db on every loader thread ahead of the first request
    // (the threads then stay). Runs in the background, at construction and
    // whenever the file is opened; a request retries when it was not done.
    void prepareLoaders();
    bool loadersPrepared() const { return m_loaderState.load() == 2; }

    void clearGlyphCache();
    void clearAllCaches();
    void setMemoryCacheLimitMb(int megabytes);
    qint64 specimenCacheLimit() const;
    // Requests waiting for another's render of the same specimen.
    int waitingRequests() const;

    static constexpr qint64 kGlyphCacheBytes = 16LL * 1024 * 1024;
    // Glyph sheets hold at most this many glyphs and image bytes.
    static constexpr int kMaxSheetGlyphs = 4096;
    static constexpr qint64 kMaxSheetBytes = 48LL * 1024 * 1024;

private:
    // The local file of a font that has none yet: a micro subset, else a
    // download (queued for Google families, at once for other addresses).
    QString fetchRemoteSpecimenFile(Kernova::SpecimenFontRecord& font, const Kernova::SpecimenQuery& query,
                                    const QString& text);

    // How far a request may go: memory only (the GUI thread); pictures
    // already drawn, in memory or specimens.db (the engine's reader thread);
    // or files, downloads and rendering too.
    enum Reach { MemoryOnly, Stored, Full };
    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize, Reach reach);
    QImage glyphSheet(const Kernova::SpecimenQuery& query, QSize* size);

    // An address and the size it was asked at: what a repeated request is
    // found by, without reading the address again.
    struct RequestKey {
        QString id;
        int width = 0;
        int height = 0;
        bool operator==(const RequestKey& other) const
        {
            return width == other.width && height == other.height && id == other.id;
        }
        friend size_t qHash(const RequestKey& key, size_t seed = 0) noexcept
        {
            return qHashMulti(seed, key.id, key.width, key.height);
        }
    };

    // What an earlier request resolved to, so that asking again costs one
    // lookup: the picture's key in its memory cache, the file whose stamp
    // the key holds, and the catalogue row the font was read from. A
    // changed file or row, or a cleared cache, sends the request the whole
    // way again. Local files only: a Google family's file may be replaced
    // by its full download.
    struct ResolvedRequest {
        QString key;
        bool glyph = false;
        QString file;  // stamped by its own file (a collection face's key too)
        Kernova::FileStamp stamp;
        qint64 checkedAtMs = 0;  // when the stamp was last found unchanged (monotonic clock)
        int row = -1;  // -1: the address names no catalogue row
        bool rowFound = false;
        Kernova::SpecimenFontRow rowSnapshot;
    };
    // A memory answer reads the file's stamp again once the last reading is
    // older than this; a request on a loader thread always reads it.
    static constexpr qint64 kStampTrustMs = 1000;
    QImage resolvedHit(const RequestKey& request, Reach reach);
    // `stamp`: the file's stamp the key was made with, read before the row.
    void rememberResolved(const RequestKey& request, const Kernova::SpecimenQuery& query, const QString& key,
                          bool glyph, const QString& file, const Kernova::FileStamp& stamp);
    QImage cached(QCache<QString, QImage>& cache, const QString& key);
    void insertLocked(QCache<QString, QImage>& cache, const QString& key, const QImage& image);
    void trimWorkingSetLocked();
    // Counts an answer of requestImageResponse (drawn: not null).
    void noteAnswered(bool drawn);

    Kernova::SpecimenCatalog* m_catalog = nullptr;
    SpecimenDatabase* m_database = nullptr;
    Kernova::SpecimenRenderFunction m_render;
    std::function<void()> m_freedMemory;

    mutable QMutex m_mutex;
    QCache<QString, QImage> m_specimenCache;
    QCache<QString, QImage> m_glyphCache;
    // Shared with the waiters, so the owner may drop its entry while they
    // are still waking up.
    QHash<QString, std::shared_ptr<QWaitCondition>> m_inFlight;
    QHash<RequestKey, ResolvedRequest> m_resolved;
    static constexpr int kMaxResolvedRequests = 20000;
    qint64 m_specimenLimit = 64LL * 1024 * 1024;
    int m_waiting = 0;
    std::atomic<int> m_outstanding{0};  // responses made and not yet answered
    // Responses made whose finished() has not been sent yet; shared with
    // them, as a response may outlive the provider.
    std::shared_ptr<std::atomic<int>> m_unfinished = std::make_shared<std::atomic<int>>(0);
    std::atomic<int> m_answered{0};     // pictures answered so far
    bool m_timingLines = false;         // the debug log takes the start-up timing lines

    std::atomic<bool> m_stopping{false};
    QMetaObject::Connection m_engineGone;  // stopWith's hook on the engine
    std::atomic<int> m_loaderState{0};  // 0 not prepared, 1 preparing, 2 prepared
    std::atomic<int> m_prepareAttempts{0};
    std::atomic<int> m_prepareRound{0};
    int m_openListener = 0;  // on m_database: prepares the loaders when the file opens
    static constexpr int kPrepareAttempts = 16;
    // Before the pool: destroyed after it, though stopped first by hand.
    std::unique_ptr<Kernova::Google::GoogleFontDownloadQueue> m_downloads;
    QThreadPool m_pool;
};
