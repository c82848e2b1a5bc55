#include "matcher/FontMatcherController.h"

#include "db/FontDatabase.h"
#include "matcher/MatcherFontList.h"
#include "matcher/MatcherShownImageProvider.h"
#include "matcher/RemoteMatcherSearch.h"
#include "matcher/engine/FontMatcherEngine.h"
#include "platform/Logger.h"

#include <QMetaObject>

FontMatcherController::FontMatcherController(Kernova::FontMatcherEngine& engine, Kernova::FontDatabase& database,
                                             QObject* parent)
    : QObject(parent),
      m_engine(engine),
      m_database(database),
      m_fontList(std::make_shared<MatcherFontList>()),
      m_shownImageId(MatcherShownImageProvider::registerController()),
      m_shownCropId(MatcherShownImageProvider::registerController())
{
    m_readAheadDelay.setSingleShot(true);
    m_readAheadDelay.setInterval(2000);
    connect(&m_readAheadDelay, &QTimer::timeout, this, &FontMatcherController::readFontListAhead);
    refreshSearchSources();
    // The first count of the fingerprint index is a database query: it runs
    // off the GUI thread and is joined by the destructor, so it never posts
    // to a controller that is gone.
    countingThread = std::thread([this] {
        const int64_t count = m_database.getFingerprintIndexedCount();
        if (count <= 0)
            return;
        indexedFontCount.store(int(count));
        QMetaObject::invokeMethod(
            this,
            [this] {
                emit totalIndexedFontsChanged();
                emit indexStatusTextChanged();
            },
            Qt::QueuedConnection);
    });
}

FontMatcherController::~FontMatcherController()
{
    shutdown();
    if (countingThread.joinable())
        countingThread.join();
    MatcherShownImageProvider::withdraw(m_shownImageId);
    MatcherShownImageProvider::withdraw(m_shownCropId);
}

void FontMatcherController::shutdown()
{
    m_downloadCancel->store(true);
    if (m_activeRun != 0) {
        engine().cancelMatching();
        abandonRun();
        m_isMatching = false;
        m_matchStatusText = QStringLiteral("Matching canceled");
        emit isMatchingChanged();
        emit matchStatusTextChanged();
    }
    if (m_activeBuild != 0) {
        engine().cancelIndexing();
        m_activeBuild = 0;
        m_isIndexing = false;
        m_indexStatusText = QStringLiteral("Indexing canceled");
        emit isIndexingChanged();
        emit indexStatusTextChanged();
    }
    stopReadAhead();
    if (matchingThread.joinable())
        matchingThread.join();
    if (indexingThread.joinable())
        indexingThread.join();
}

void FontMatcherController::setLibrary(std::shared_ptr<MatcherLibrary> value)
{
    library = std::move(value);
}

void FontMatcherController::setFontListReader(std::function<bool(std::vector<Kernova::FontInfo>&)> reader)
{
    m_fontListReader = std::move(reader);
    m_fontList->invalidate();
}

std::function<bool(std::vector<Kernova::FontInfo>&)> FontMatcherController::fontListReader() const
{
    return m_fontListReader ? m_fontListReader : MatcherFontList::databaseReader(database());
}

void FontMatcherController::onCatalogueChanged()
{
    m_fontList->invalidate();
    if (hasImage())
        m_readAheadDelay.start();  // a later notice starts the wait again
}

void FontMatcherController::readFontListAhead()
{
    if (!hasImage() || m_fontList->ready() || (m_readAheadBusy && m_readAheadBusy->load()))
        return;
    // The thread before is done reading: it only has to end.
    if (readAheadThread.joinable())
        readAheadThread.join();
    m_readAheadStop = std::make_shared<std::atomic<bool>>(false);
    m_readAheadBusy = std::make_shared<std::atomic<bool>>(true);
    try {
        readAheadThread = std::thread([list = m_fontList, read = fontListReader(), stop = m_readAheadStop,
                                       busy = m_readAheadBusy] {
            list->prepare(read, *stop);
            busy->store(false);
        });
    } catch (const std::system_error& error) {
        // No thread: the run reads the list itself.
        m_readAheadBusy->store(false);
        Logger::getInstance().log("WARN", std::string("FontMatcherController: fonts not read ahead: ") + error.what());
    }
}

void FontMatcherController::stopReadAhead()
{
    m_readAheadDelay.stop();
    if (m_readAheadStop)
        m_readAheadStop->store(true);
    if (readAheadThread.joinable())
        readAheadThread.join();
}

void FontMatcherController::setImageFileChooser(ImageFileChooser chooser)
{
    m_chooser = std::move(chooser);
}

// ---- Simple properties ----

void FontMatcherController::setCropX(double value)
{
    if (value == m_cropX)
        return;
    m_cropX = value;
    emit cropRectChanged();
}

void FontMatcherController::setCropY(double value)
{
    if (value == m_cropY)
        return;
    m_cropY = value;
    emit cropRectChanged();
}

void FontMatcherController::setCropWidth(double value)
{
    if (value == m_cropWidth)
        return;
    m_cropWidth = value;
    emit cropRectChanged();
}

void FontMatcherController::setCropHeight(double value)
{
    if (value == m_cropHeight)
        return;
    m_cropHeight = value;
    emit cropRectChanged();
}

void FontMatcherController::setSelectionTolerance(int value)
{
    value = std::clamp(value, 1, 128);
    if (value == m_selectionTolerance)
        return;
    m_selectionTolerance = value;
    emit selectionToleranceChanged();
}

void FontMatcherController::setShowSolidSilhouette(bool value)
{
    if (value == m_showSolidSilhouette)
        return;
    m_showSolidSilhouette = value;
    emit showSolidSilhouetteChanged();
}

void FontMatcherController::setScopeFilter(const QString& value)
{
    if (value == m_scopeFilter)
        return;
    m_scopeFilter = value;
    emit scopeFilterChanged();
}

void FontMatcherController::setSearchOffline(bool value)
{
    if (value == m_searchOffline)
        return;
    m_searchOffline = value;
    emit searchSourcesChanged();
}

void FontMatcherController::setSearchGoogleFonts(bool value)
{
    // Without a web service there is nothing to ask.
    if (value == m_searchGoogleFonts || (value && !googleSourceAvailable()))
        return;
    m_searchGoogleFonts = value;
    emit searchSourcesChanged();
}

void FontMatcherController::refreshSearchSources()
{
    QString why;
    const bool available = !Kernova::Matcher::RemoteMatcherService::fromSettings().searchUrl(&why).isEmpty();
    const QString reason = available ? QString() : QStringLiteral("Not available: %1").arg(why);
    const bool switchOff = !available && m_searchGoogleFonts;
    if (reason == m_googleReason && !switchOff)
        return;
    m_googleReason = reason;
    if (switchOff)
        m_searchGoogleFonts = false;
    emit searchSourcesChanged();
}

bool FontMatcherController::closeMatchFound() const
{
    if (m_matchResults.isEmpty())
        return false;
    const QVariantMap best = m_matchResults.front().toMap();
    const QVariant exact = best.value(QStringLiteral("exactScore"));
    return Kernova::Matcher::isCloseMatch(exact.isValid() ? exact.toDouble()
                                                          : best.value(QStringLiteral("score")).toDouble());
}

void FontMatcherController::setCategoryFilter(const QString& value)
{
    if (value == m_categoryFilter)
        return;
    m_categoryFilter = value;
    emit categoryFilterChanged();
}

void FontMatcherController::setSelectedResultIndex(int value)
{
    if (value == m_selectedResultIndex || value < 0 || value >= m_matchResults.size())
        return;
    m_selectedResultIndex = value;
    emit selectedResultIndexChanged();
    emit selectedResultChanged();
}

QVariantMap FontMatcherController::selectedResult() const
{
    if (m_selectedResultIndex < 0 || m_selectedResultIndex >= m_matchResults.size())
        return {};
    return m_matchResults.at(m_selectedResultIndex).toMap();
}

// ---- Cancels and the fingerprint index count ----

void FontMatcherController::cancelMatching()
{
    engine().cancelMatching();
    abandonRun();
    m_isMatching = false;
    m_matchStatusText = QStringLiteral("Matching canceled");
    emit isMatchingChanged();
    emit matchStatusTextChanged();
}

void FontMatcherController::cancelIndexing()
{
    engine().cancelIndexing();
    m_activeBuild = 0;
    m_isIndexing = false;
    m_indexStatusText = QStringLiteral("Indexing canceled");
    emit isIndexingChanged();
    emit indexStatusTextChanged();
}

int FontMatcherController::getIndexedFontCount()
{
    const int cached = indexedFontCount.load();
    if (cached > 0)
        return cached;
    const int64_t count = database().getFingerprintIndexedCount();
    if (count < 1)
        return 0;
    indexedFontCount.store(int(count));
    return int(count);
}

void FontMatcherController::refreshIndexedCount()
{
    const int count = int(database().getFingerprintIndexedCount());
    // A failed query (-1) tells nothing about the index.
    if (count < 0 || count == indexedFontCount.load())
        return;
    indexedFontCount.store(count);
    emit totalIndexedFontsChanged();
    emit indexStatusTextChanged();
}

void FontMatcherController::runAutoOcr() {}

void FontMatcherController::runOcrForGlyph(int) {}
