#include "render/FontColorImageProvider.h"

#include "google/GoogleFontDownloadQueue.h"
#include "render/FaceFile.h"
#include "google/GoogleFontResolver.h"
#include "google/MicroSubset.h"
#include "render/SpecimenDatabase.h"
#include "render/SpecimenFontResolver.h"
#include "render/SpecimenProbes.h"
#include "render/SpecimenTextChoice.h"
#include "platform/Logger.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QQmlEngine>
#include <QRunnable>
#include <QThread>

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <set>

using namespace Kernova;

namespace {

constexpr qint64 kMiB = 1024 * 1024;

bool onMainThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

qsizetype imageCost(const QImage& image)
{
    return std::max<qsizetype>(1, image.sizeInBytes());
}

// Families whose stored specimens must show colour; a grey one was drawn
// by a renderer that missed the colour tables.
bool isKnownColourFamily(const QString& family)
{
    static const std::set<QString> families = {
        QStringLiteral("nabla"),       QStringLiteral("honk"),         QStringLiteral("bungee spice"),
        QStringLiteral("bungee tint"), QStringLiteral("kalnia glaze"), QStringLiteral("sixtyfour convergence"),
        QStringLiteral("foldit")};
    return families.count(family.toLower()) > 0;
}

bool showsColourOnGrid(const QImage& source)
{
    const QImage image = source.convertToFormat(QImage::Format_ARGB32);
    const int s = std::max(1, image.height() / 20), t = std::max(1, image.width() / 40);
    for (int y = 0; y < image.height(); y += s) {
        for (int x = 0; x < image.width(); x += t) {
            const QRgb p = image.pixel(x, y);
            if (qAlpha(p) < 21)
                continue;
            const int r = qRed(p), g = qGreen(p), b = qBlue(p);
            if (std::abs(r - g) > 15 || std::abs(r - b) > 15 || std::abs(g - b) > 15)
                return true;
        }
    }
    return false;
}

class SpecimenResponse : public QQuickImageResponse {
public:
    // Counted in `unfinished` until finished() is sent (or the response goes
    // without it).
    SpecimenResponse(QString id, std::shared_ptr<std::atomic<int>> unfinished)
        : m_id(std::move(id))
        , m_unfinished(std::move(unfinished))
    {
        m_unfinished->fetch_add(1);
    }
    ~SpecimenResponse() override { leaveCount(); }

    // Called once, before finish().
    void setImage(QImage image) { m_image = std::move(image); }

    // Sends finished() on the response's own thread: the engine connects to
    // it only after requestImageResponse returns, and a signal sent before
    // that would be lost.
    void finish()
    {
        QMetaObject::invokeMethod(
            this,
            [this] {
                leaveCount();
                emit finished();
            },
            Qt::QueuedConnection);
    }

    // The view no longer wants the picture (its image went, or asks for
    // another): a request still queued is answered without being drawn.
    // Called on the engine's image reader thread.
    void cancel() override { m_cancelled.store(true); }
    bool isCancelled() const { return m_cancelled.load(); }

    QQuickTextureFactory* textureFactory() const override
    {
        return m_image.isNull() ? nullptr : QQuickTextureFactory::textureFactoryForImage(m_image);
    }

    // Worded as Qt words a null answer of a plain image provider, which
    // the program's message routing treats as the expected "no picture"
    // (the views show their own state for it), not as a fault.
    QString errorString() const override
    {
        return m_image.isNull() ? QStringLiteral("Failed to get image from provider: image://fontspecimen/") + m_id
                                : QString();
    }

private:
    void leaveCount()
    {
        if (!m_counted.exchange(true))
            m_unfinished->fetch_sub(1);
    }

    QString m_id;
    QImage m_image;
    std::shared_ptr<std::atomic<int>> m_unfinished;
    std::atomic<bool> m_counted{false};
    std::atomic<bool> m_cancelled{false};
};

}  // namespace

FontColorImageProvider::FontColorImageProvider(SpecimenCatalog* catalog, SpecimenDatabase* database,
                                               SpecimenRenderFunction render)
    : QQuickAsyncImageProvider()
    , m_catalog(catalog)
    , m_database(database)
    , m_render(std::move(render))
{
    m_specimenCache.setMaxCost(m_specimenLimit);
    m_glyphCache.setMaxCost(kGlyphCacheBytes);
    // Asked once: a line the log would drop costs a write to standard error
    // on every settled burst of requests.
    m_timingLines = Logger::getInstance().writes("DEBUG", "render");
    m_pool.setMaxThreadCount(std::max(2, QThread::idealThreadCount()));
    m_pool.setObjectName(QStringLiteral("SpecimenLoaders"));

    // The queue's reports go to the catalogue, which takes them to its own
    // thread; the queue is stopped before the provider lets go of it.
    Google::GoogleFontDownloadCallbacks callbacks;
    if (SpecimenCatalog* c = m_catalog) {
        callbacks.onStarted = [c](const QString& family) { c->specimenDownloadStarted(family); };
        callbacks.onFinished = [c](const QString& family, bool success) { c->specimenDownloadFinished(family, success); };
        callbacks.onDownloaded = [c](const QString& family, int row, const QString& path, const QString& style) {
            c->specimenFileDownloaded(family, row, path, style);
        };
        callbacks.onFailed = [c](int row, const QString& family) { c->specimenDownloadFailed(row, family); };
    }
    m_downloads = std::make_unique<Google::GoogleFontDownloadQueue>(std::move(callbacks));

    // Loader threads keep their read connection for the provider's life.
    m_pool.setExpiryTimeout(-1);
    if (m_database) {
        m_openListener = m_database->addOpenListener([this] {
            m_loaderState = 0;  // connections were closed with the old file
            m_prepareAttempts = 0;
            prepareLoaders();
        });
    }
    prepareLoaders();
}

void FontColorImageProvider::prepareLoaders()
{
    if (!m_database || m_stopping)
        return;
    int idle = 0;
    if (!m_loaderState.compare_exchange_strong(idle, 1))
        return;
    // A file that will not open is not tried for ever.
    if (m_prepareAttempts.fetch_add(1) >= kPrepareAttempts) {
        m_loaderState = 0;
        return;
    }
    // Started back to back, the tasks land on threads of their own (the pool
    // starts a thread while none is idle); one that shares a thread finds
    // its connection already open.
    // Only the latest round reports: an older one may end after it.
    const int round = ++m_prepareRound;
    const int threads = m_pool.maxThreadCount();
    auto left = std::make_shared<std::atomic<int>>(threads);
    auto failed = std::make_shared<std::atomic<bool>>(false);
    for (int i = 0; i < threads; ++i) {
        m_pool.start([this, left, failed, round] {
            if (!m_database->prepareReader())
                *failed = true;
            if (left->fetch_sub(1) == 1 && round == m_prepareRound.load())
                m_loaderState = *failed ? 0 : 2;
        });
    }
}

FontColorImageProvider::~FontColorImageProvider()
{
    QObject::disconnect(m_engineGone);
    stop();
    QMutexLocker lock(&m_mutex);
    m_inFlight.clear();
    m_specimenCache.clear();
    m_glyphCache.clear();
}

void FontColorImageProvider::stop()
{
    // Downloads first (their reports reach the catalogue), then the loaders:
    // queued requests answer at once, waiters stop waiting, running renders
    // finish; only then may anything they touch go.
    if (!m_stopping.exchange(true) && m_database)
        m_database->removeOpenListener(m_openListener);
    m_downloads->stop();
    {
        QMutexLocker lock(&m_mutex);
        for (const auto& c : std::as_const(m_inFlight))
            c->wakeAll();
    }
    m_pool.waitForDone();
}

void FontColorImageProvider::stopWith(QQmlEngine& engine)
{
    // destroyed() comes before the engine's children go, its image reader
    // among them, and before the engine lets go of its providers.
    QObject::disconnect(m_engineGone);
    m_engineGone = QObject::connect(&engine, &QObject::destroyed, [this] { stop(); });
}

QQuickImageResponse* FontColorImageProvider::requestImageResponse(const QString& id, const QSize& requestedSize)
{
    if (m_loaderState.load() == 0)
        prepareLoaders();
    const bool alone = m_unfinished->load() == 0;
    auto* response = new SpecimenResponse(id, m_unfinished);
    m_outstanding.fetch_add(1);
    auto answerHere = [this, response](QImage image) {
        const bool drawn = !image.isNull();
        response->setImage(std::move(image));
        noteAnswered(drawn);
        response->finish();
        return response;
    };
    // Once stopped, nothing is read: not the catalogue, not the files.
    if (m_stopping)
        return answerHere(QImage());
    // A picture this address was answered with before, still in memory, is
    // answered on the calling thread.
    if (QImage hit = resolvedHit(RequestKey{id, requestedSize.width(), requestedSize.height()}, MemoryOnly);
        !hit.isNull())
        return answerHere(std::move(hit));
    // So is a lone request's picture already drawn, off the GUI thread (which
    // never reads the file); the rest goes to the pool, which reads the
    // address again.
    if (alone && !m_stopping && m_database && !onMainThread())
        if (QImage stored = requestImage(id, nullptr, requestedSize, Stored); !stored.isNull())
            return answerHere(std::move(stored));
    // The engine keeps the response until finished() is emitted, also after
    // a cancel, so the task may use it to the end. Scrolling past many
    // pictures cancels those no longer shown: they are not drawn, and the
    // ones the view now shows wait for none of them.
    m_pool.start([this, response, id, requestedSize] {
        bool drawn = false;
        if (!m_stopping && !response->isCancelled()) {
            QImage image = requestImage(id, nullptr, requestedSize, Full);
            drawn = !image.isNull();
            response->setImage(std::move(image));
        }
        noteAnswered(drawn);
        response->finish();
    });
    return response;
}

void FontColorImageProvider::noteAnswered(bool drawn)
{
    // Start-up timing points: the first picture handed to a view, and each
    // moment every request asked for so far has its answer (the views then
    // show all they asked for). Lines for the debug log only.
    const int answered = drawn ? m_answered.fetch_add(1) + 1 : m_answered.load();
    const bool settled = m_outstanding.fetch_sub(1) == 1;
    if (!m_timingLines)
        return;
    if (drawn && answered == 1)
        logDebug("Specimen provider: first specimen answered");
    if (settled && answered > 0)
        logDebug("Specimen provider: requests settled, " + std::to_string(answered) + " specimens answered");
}

QImage FontColorImageProvider::cached(QCache<QString, QImage>& cache, const QString& key)
{
    QMutexLocker lock(&m_mutex);
    const QImage* hit = cache.object(key);
    return hit ? *hit : QImage();
}

void FontColorImageProvider::insertLocked(QCache<QString, QImage>& cache, const QString& key, const QImage& image)
{
    const qint64 cost = imageCost(image);
    // A full cache lets its oldest pictures go: their memory goes back to
    // the system once the requests have settled.
    if (cache.totalCost() + cost > cache.maxCost() && m_freedMemory)
        m_freedMemory();
    cache.insert(key, new QImage(image), cost);  // too large: dropped by the cache
}

QImage FontColorImageProvider::requestImage(const QString& id, QSize* size, const QSize& requestedSize)
{
    return requestImage(id, size, requestedSize, onMainThread() ? MemoryOnly : Full);
}

namespace {

bool sameStamp(const FileStamp& a, const FileStamp& b) { return a.lastWriteTime == b.lastWriteTime && a.size == b.size; }

bool sameStyles(const QVector<SpecimenStyleEntry>& a, const QVector<SpecimenStyleEntry>& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const SpecimenStyleEntry& x, const SpecimenStyleEntry& y) {
        return x.styleName == y.styleName && x.filePath == y.filePath && x.localPath == y.localPath;
    });
}

bool sameRow(const SpecimenFontRow& a, const SpecimenFontRow& b)
{
    return a.family == b.family && a.style == b.style && a.filePath == b.filePath && a.localPath == b.localPath
        && a.remoteUrl == b.remoteUrl && a.isVariable == b.isVariable && a.isColor == b.isColor
        && a.isGoogle == b.isGoogle && a.isDownloaded == b.isDownloaded && a.casing == b.casing
        && a.axisValues == b.axisValues && a.fileSize == b.fileSize && a.lastWriteTime == b.lastWriteTime
        && sameStyles(a.styles, b.styles);
}

qint64 monotonicMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

QImage FontColorImageProvider::resolvedHit(const RequestKey& request, Reach reach)
{
    const qint64 now = monotonicMs();
    ResolvedRequest entry;
    bool trusted = false;
    {
        QMutexLocker lock(&m_mutex);
        const auto it = m_resolved.constFind(request);
        if (it == m_resolved.cend())
            return {};
        trusted = reach == MemoryOnly && now - it->checkedAtMs < kStampTrustMs;
        if (trusted && it->row < 0) {
            // Nothing to read outside: answered under this one lock.
            const QImage* hit = (it->glyph ? m_glyphCache : m_specimenCache).object(it->key);
            return hit ? *hit : QImage();
        }
        entry = *it;
    }
    if (entry.row >= 0) {
        SpecimenFontRow current;
        const bool found = m_catalog && m_catalog->specimenRowSnapshot(entry.row, current);
        if (found != entry.rowFound || (found && !sameRow(current, entry.rowSnapshot)))
            return {};
    }
    if (!trusted) {
        const std::optional<FileStamp> stamp = specimenFileStamp(entry.file);
        if (!stamp || !sameStamp(*stamp, entry.stamp))
            return {};
    }
    QMutexLocker lock(&m_mutex);
    const QImage* hit = (entry.glyph ? m_glyphCache : m_specimenCache).object(entry.key);
    if (!hit)
        return {};
    if (!trusted)
        if (const auto it = m_resolved.find(request); it != m_resolved.end() && it->key == entry.key)
            it->checkedAtMs = now;
    return *hit;
}

void FontColorImageProvider::rememberResolved(const RequestKey& request, const SpecimenQuery& query, const QString& key,
                                              bool glyph, const QString& file, const FileStamp& stamp)
{
    ResolvedRequest entry;
    entry.checkedAtMs = monotonicMs();
    entry.key = key;
    entry.glyph = glyph;
    entry.file = file;
    // Read before the row: a file changed in between fails the next check.
    entry.stamp = stamp;
    if (query.rowValid && query.row >= 0 && m_catalog) {
        entry.row = query.row;
        entry.rowFound = m_catalog->specimenRowSnapshot(query.row, entry.rowSnapshot);
    }
    QMutexLocker lock(&m_mutex);
    if (m_resolved.size() >= kMaxResolvedRequests)
        m_resolved.clear();
    m_resolved.insert(request, std::move(entry));
}

QImage FontColorImageProvider::requestImage(const QString& id, QSize* size, const QSize& requestedSize, Reach reach)
{
    auto answer = [size](QImage image) {
        if (size && !image.isNull())
            *size = image.size();
        return image;
    };
    const RequestKey request{id, requestedSize.width(), requestedSize.height()};
    if (QImage hit = resolvedHit(request, reach); !hit.isNull())
        return answer(hit);

    const SpecimenQuery q = parseSpecimenQuery(id);
    if (q.isGlyphSheet())
        return reach == Full ? glyphSheet(q, size) : QImage();

    const bool glyph = q.isGlyph();
    const int height = specimenTargetHeight(q, requestedSize);
    QString text = q.text;
    if (q.namesText && text.trimmed().isEmpty()) {
        QImage empty(height, height, QImage::Format_ARGB32_Premultiplied);
        empty.fill(Qt::transparent);
        return answer(empty);
    }
    if (!q.raw && !q.namesText && text.trimmed().isEmpty())
        text = kDefaultSpecimenText;

    std::optional<SpecimenFontRecord> found = identifySpecimenFont(q, m_catalog);
    if (!found)
        return {};
    SpecimenFontRecord& font = *found;
    if (font.isGoogle && m_catalog && !m_catalog->googleFontsEnabled())
        return {};
    // A Google family's picture may wait on its cache folder or the network.
    if (font.isGoogle && reach == Stored)
        return {};

    const QVariantMap axes =
        specimenAxisMap(font.axisValues, q.axes, q.style.isEmpty() ? font.style : q.style, q.weight);
    text = adjustSpecimenText(text, font.family, font.filePath, font.casing, q.raw, glyph);
    const QString axisString = specimenAxisString(axes);
    const QString suffix =
        specimenVariantSuffix(q.colour, q.background, q.lineHeight, q.tracking, q.italic, q.raw, glyph, q.features);
    QCache<QString, QImage>& memory = glyph ? m_glyphCache : m_specimenCache;

    if (reach == MemoryOnly) {
        // The GUI thread only reads what is already in memory.
        QString path = !q.path.isEmpty() ? q.path : !font.localPath.isEmpty() ? font.localPath : font.filePath;
        if (!q.raw && !glyph) {
            const std::optional<QString> shown = rememberedSpecimenText(path, text);
            if (!shown)
                return {};
            text = *shown;
        }
        const std::optional<FileStamp> fileStamp = specimenFileStamp(path);
        const FileStamp stamp = fileStamp.value_or(FileStamp{font.lastWriteTime, font.fileSize});
        const QString key = QString::fromStdString(specimenCacheKey(
            specimenCompositePath(path, axisString, q.wrapWidth, q.align, suffix), stamp, text, height));
        QImage hit = cached(memory, key);
        if (!hit.isNull() && fileStamp && !font.isGoogle)
            rememberResolved(request, q, key, glyph, path, *fileStamp);
        return answer(hit);
    }

    if (font.isGoogle && !q.raw && q.axes.isEmpty() && axes.isEmpty() && q.wrapWidth <= 0
        && text.trimmed() == kDefaultSpecimenText
        && (font.style.isEmpty() || font.style.compare(QLatin1String("Regular"), Qt::CaseInsensitive) == 0
            || font.style == QLatin1String("400"))) {
        const QString key = prerenderedSpecimenKey(font.family, height, q.colour);
        if (QImage hit = cached(m_specimenCache, key); !hit.isNull())
            return answer(hit);
        if (QImage picture = loadPrerenderedSpecimen(specimenStorageFolder(), font.family, q.colour);
            !picture.isNull()) {
            QMutexLocker lock(&m_mutex);
            insertLocked(m_specimenCache, key, picture);
            return answer(picture);
        }
    }

    QString local = findLocalSpecimenFile(font, q.path, googleFontsCacheFolder);
    if (local.isEmpty() && reach == Stored)
        return {};
    if (local.isEmpty())
        local = fetchRemoteSpecimenFile(font, q, text);
    const std::optional<FileStamp> stamp = specimenFileStamp(local);
    if (!stamp)
        return {};
    if (!q.raw && !glyph)
        text = coveredSpecimenText(local, text);
    const std::string stdKey = specimenCacheKey(
        specimenCompositePath(local, axisString, q.wrapWidth, q.align, suffix), *stamp, text, height);
    const QString key = QString::fromStdString(stdKey);
    auto remember = [&] {
        if (!font.isGoogle)
            rememberResolved(request, q, key, glyph, local, *stamp);
    };

    if (QImage hit = cached(memory, key); !hit.isNull()) {
        remember();
        return answer(hit);
    }

    const bool persistent = !glyph && q.axes.isEmpty() && q.wrapWidth <= 0 && suffix.isEmpty() && m_database;
    const int textLength = int(text.size());
    if (persistent) {
        QImage stored;
        if (m_database->getSpecimen(stdKey, stored) && !stored.isNull() && !isBlankSpecimenImage(stored, textLength)
            && (!isKnownColourFamily(font.family) || showsColourOnGrid(stored))) {
            {
                QMutexLocker lock(&m_mutex);
                insertLocked(m_specimenCache, key, stored);
            }
            remember();
            return answer(stored);
        }
    }
    if (reach == Stored)
        return {};

    std::shared_ptr<QWaitCondition> condition;
    bool owner = false;
    {
        QMutexLocker lock(&m_mutex);
        if (const QImage* hit = memory.object(key))
            return answer(*hit);
        condition = m_inFlight.value(key);
        if (!condition) {
            condition = std::make_shared<QWaitCondition>();
            m_inFlight.insert(key, condition);
            owner = true;
        }
    }

    if (!owner) {
        QMutexLocker lock(&m_mutex);
        ++m_waiting;
        while (!m_stopping && m_inFlight.value(key) == condition)
            condition->wait(&m_mutex, 5000);
        --m_waiting;
        const QImage* hit = memory.object(key);
        return answer(hit ? *hit : QImage());
    }

    SpecimenRenderArgs args;
    args.fontPath = local;
    args.text = text;
    args.height = height;
    args.isColor = font.isColor;
    args.axes = axes;
    args.wrapWidth = q.wrapWidth;
    args.align = q.align;
    args.colour = q.colour;
    args.lineHeight = float(q.lineHeight);
    args.tracking = q.tracking;
    args.italic = q.italic;
    args.background = q.background;
    args.glyphMode = glyph;
    args.features = q.features;
    QImage image = m_render(args);
    const bool usable = !image.isNull() && !isBlankSpecimenImage(image, textLength);
    {
        QMutexLocker lock(&m_mutex);
        if (usable)
            insertLocked(memory, key, image);
        m_inFlight.remove(key);
        condition->wakeAll();
    }
    if (!usable)
        return {};
    remember();
    if (persistent)
        m_database->putSpecimen(stdKey, local.toStdString(), stamp->lastWriteTime, stamp->size, text.toStdString(),
                                height, image);
    return answer(image);
}

QString FontColorImageProvider::fetchRemoteSpecimenFile(SpecimenFontRecord& font, const SpecimenQuery& q,
                                                        const QString& text)
{
    if (m_stopping)
        return {};
    // A colour font's subset would lose its colour tables on the way.
    if (font.isGoogle && !q.raw && !font.isColor) {
        QString subset = Google::findCachedMicroSubset(font.family, font.style, text);
        if (subset.isEmpty())
            subset = Google::fetchGoogleMicroSubset(font.family, font.style, text);
        if (!subset.isEmpty() && QFileInfo(subset).isFile())
            return subset;
    }
    if (font.isGoogle) {
        Google::GoogleFontDownloadRequest request;
        request.family = font.family;
        request.url = font.filePath;
        request.alternateUrl = font.remoteUrl;
        request.style = font.style;
        request.row = q.rowValid && q.row >= 0 ? q.row : -1;
        request.priority = 0;
        m_downloads->enqueue(request);
        return {};
    }
    if (!font.filePath.startsWith(QLatin1String("http")))
        return {};
    // Another web address: fetched here, on the loader thread.
    const QString path = Google::resolveFontPath(font.filePath, font.remoteUrl, font.family, font.style);
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return {};
    font.localPath = path;
    if (m_catalog && q.rowValid && q.row >= 0)
        m_catalog->specimenFileDownloaded(QString(), q.row, path, QString());
    return path;
}

QImage FontColorImageProvider::glyphSheet(const SpecimenQuery& q, QSize* size)
{
    const int cols = std::clamp(q.cols == 0 ? 4 : q.cols, 4, 40);
    const int cell = std::clamp(q.cellPx == 0 ? 32 : q.cellPx, 32, 256);
    const QString colour = q.colour.name();
    // Concatenated, not substituted, so no field can land in another's place.
    const QString sheetKey = QStringLiteral("glyphsheet:") + QString::number(q.rowValid ? q.row : 0)
                             + QLatin1Char(':') + q.category + QLatin1Char(':') + QString::number(cols)
                             + QLatin1Char(':') + QString::number(cell) + QLatin1Char(':') + q.path + QLatin1Char(':')
                             + colour;
    if (QImage hit = cached(m_specimenCache, sheetKey); !hit.isNull()) {
        if (size)
            *size = hit.size();
        return hit;
    }

    QString fontFile = q.path;
    if (fontFile.isEmpty() && m_catalog && q.rowValid && q.row >= 0) {
        SpecimenFontRow row;
        if (m_catalog->specimenRowSnapshot(q.row, row))
            fontFile = row.localPath.isEmpty() ? row.filePath : row.localPath;
    }
    if (fontFile.isEmpty() || !QFileInfo(faceKeyFile(fontFile)).isFile() || !startsLikeAFontFile(faceKeyFile(fontFile)))
        return {};
    if (!m_catalog || q.category.isEmpty())
        return {};
    QVariantList glyphs = m_catalog->specimenGlyphs(q.rowValid ? q.row : -1, q.category, fontFile);
    if (glyphs.isEmpty())
        return {};

    // A large category (CJK) is cut to what fits the caps.
    const qint64 rowBytes = qint64(cols) * cell * cell * 4;
    const qint64 maxRows = std::max<qint64>(1, kMaxSheetBytes / rowBytes);
    const qint64 limit = std::min<qint64>({qint64(glyphs.size()), kMaxSheetGlyphs, maxRows * cols});
    glyphs = glyphs.mid(0, qsizetype(limit));
    const int rows = int((glyphs.size() + cols - 1) / cols);

    QImage sheet(cols * cell, rows * cell, QImage::Format_ARGB32_Premultiplied);
    if (sheet.isNull())
        return {};
    sheet.fill(Qt::transparent);
    QPainter painter(&sheet);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    for (int i = 0; i < glyphs.size(); ++i) {
        QString text = glyphs[i].toMap().value(QStringLiteral("char")).toString();
        if (text.isEmpty())
            continue;
        if (startsWithCombiningMark(text))
            text.prepend(QChar(0x25CC));
        const QString cellKey = QStringLiteral("glyph:") + fontFile + QLatin1Char(':') + text + QLatin1Char(':')
                                + QString::number(cell * 2) + QLatin1Char(':') + colour;
        QImage image = cached(m_specimenCache, cellKey);
        if (image.isNull()) {
            SpecimenRenderArgs args;
            args.fontPath = fontFile;
            args.text = text;
            args.height = cell * 2;
            args.isColor = true;
            args.colour = q.colour;
            args.lineHeight = 1.0f;
            args.glyphMode = true;
            image = m_render(args);
            if (image.isNull())
                continue;
            QMutexLocker lock(&m_mutex);
            insertLocked(m_specimenCache, cellKey, image);
        }
        const QImage scaled = image.scaled(cell, cell, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        painter.drawImage((cell - scaled.width()) / 2 + cell * (i % cols),
                          (cell - scaled.height()) / 2 + cell * (i / cols), scaled);
    }
    painter.end();
    {
        QMutexLocker lock(&m_mutex);
        insertLocked(m_specimenCache, sheetKey, sheet);
    }
    if (size)
        *size = sheet.size();
    return sheet;
}

void FontColorImageProvider::trimWorkingSetLocked()
{
    malloc_trim(0);  // hands freed image pages back to the system
}

void FontColorImageProvider::clearGlyphCache()
{
    QMutexLocker lock(&m_mutex);
    m_glyphCache.clear();
    m_resolved.clear();
}

void FontColorImageProvider::clearAllCaches()
{
    QMutexLocker lock(&m_mutex);
    m_resolved.clear();
    m_specimenCache.clear();
    m_glyphCache.clear();
    trimWorkingSetLocked();
}

void FontColorImageProvider::setMemoryCacheLimitMb(int megabytes)
{
    QMutexLocker lock(&m_mutex);
    m_specimenLimit = qint64(std::clamp(megabytes, 32, 256)) * kMiB;
    m_specimenCache.setMaxCost(m_specimenLimit);
    trimWorkingSetLocked();
}

qint64 FontColorImageProvider::specimenCacheLimit() const
{
    QMutexLocker lock(&m_mutex);
    return m_specimenLimit;
}

int FontColorImageProvider::waitingRequests() const
{
    QMutexLocker lock(&m_mutex);
    return m_waiting;
}
