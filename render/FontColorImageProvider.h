#pragma once

// The image provider behind every specimen picture, registered as "fontcolor"
// and "fontspecimen" on the main engine (which owns it). Each request runs on
// the provider's own thread pool, so a slow font never holds up the other
// cards. Answers come from a memory cache, then specimens.db, then the
// renderer; identical requests that meet render once. Every failure is a
// null image, which QML reports as Image.Error.
//
// The provider mutex guards both caches, their limits and the in-flight
// table; it is never held while resolving fonts, reading the database or
// rendering.

#include "render/SpecimenCatalog.h"
#include "render/SpecimenRenderCall.h"
#include "render/SpecimenRequest.h"

#include <QCache>
#include <QHash>
#include <QImage>
#include <QMutex>
#include <QQuickAsyncImageProvider>
#include <QThreadPool>
#include <QWaitCondition>

#include <atomic>
#include <memory>

class SpecimenDatabase;

class FontColorImageProvider : public QQuickAsyncImageProvider {
public:
    // `model` is the catalogue model; rows are read through its
    // Kernova::SpecimenCatalog interface when it has one.
    explicit FontColorImageProvider(QObject* model = nullptr);
    FontColorImageProvider(Kernova::SpecimenCatalog* catalog, SpecimenDatabase* database,
                           Kernova::SpecimenRenderFunction render = Kernova::renderSpecimen);
    // Waits for the running requests (waking any that wait on another).
    ~FontColorImageProvider() override;

    QQuickImageResponse* requestImageResponse(const QString& id, const QSize& requestedSize) override;

    // The request itself, on the calling thread; writes the size of a
    // non-null answer through `size`.
    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize);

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
    // How far a request may go: memory only (the GUI thread, and the quick
    // look before a request goes to the pool), or files and rendering too.
    enum Reach { MemoryOnly, Full };
    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize, Reach reach);
    QImage glyphSheet(const Kernova::SpecimenQuery& query, QSize* size);
    QImage cached(QCache<QString, QImage>& cache, const QString& key);
    void insertLocked(QCache<QString, QImage>& cache, const QString& key, const QImage& image);
    void trimWorkingSetLocked();

    Kernova::SpecimenCatalog* m_catalog = nullptr;
    SpecimenDatabase* m_database = nullptr;
    Kernova::SpecimenRenderFunction m_render;

    mutable QMutex m_mutex;
    QCache<QString, QImage> m_specimenCache;
    QCache<QString, QImage> m_glyphCache;
    // Shared with the waiters, so the owner may drop its entry while they
    // are still waking up.
    QHash<QString, std::shared_ptr<QWaitCondition>> m_inFlight;
    qint64 m_specimenLimit = 64LL * 1024 * 1024;
    int m_waiting = 0;

    std::atomic<bool> m_stopping{false};
    QThreadPool m_pool;
};
