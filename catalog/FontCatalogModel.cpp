/*
 * Presents an empty font list to the views while keeping the state the interface sets: search
 * text, filter mode, active collection and start-up progress. Setters with a change signal store
 * the value first and emit only when it differs. loadFromDatabase() answers later, from the event
 * loop, with a model reset followed by the signals that a load has ended. Font tags and watched
 * folders are held in memory, and commands that need catalogue rows log a line or do nothing.
 */
#include "catalog/FontCatalogModel.h"

#include "analysis/BackgroundJobQueue.h"
#include "catalog/CollectionStore.h"
#include "platform/Logger.h"

#include <QCoreApplication>
#include <QDir>
#include <QMetaObject>

namespace {

void logNotAvailable(const char* operation)
{
    // `operation` becomes the subject of the sentence, so pass a phrase that reads before "is not
    // available", such as "Activation".
    logInfo(std::string("FontCatalogModel: ") + operation
            + " is not available: the catalogue is not part of this build yet.");
}

}  // namespace

FontCatalogModel::FontCatalogModel(QObject* parent) : QAbstractListModel(parent) {}

FontCatalogModel::~FontCatalogModel() = default;

int FontCatalogModel::rowCount(const QModelIndex& parent) const
{
    return 0;
}

QVariant FontCatalogModel::data(const QModelIndex&, int) const
{
    return {};
}

void FontCatalogModel::setStartupProgress(int value, const QString& text)
{
    // Value and text are compared apart: going from 85 to 95 with the same text emits only
    // startupProgressChanged.
    if (value != m_startupProgress) {
        m_startupProgress = value;
        emit startupProgressChanged();
    }
    if (text != m_startupStatusText) {
        m_startupStatusText = text;
        emit startupStatusTextChanged();
    }
}

void FontCatalogModel::markStartupComplete()
{
    // Completion happens once and is not undone, so a second call emits nothing.
    if (m_startupComplete)
        return;
    m_startupComplete = true;
    emit isStartupCompleteChanged();
}

void FontCatalogModel::setFilterMode(int mode)
{
    if (mode == m_filterMode)
        return;
    m_filterMode = mode;
    emit filterModeChanged();
}

void FontCatalogModel::setSearchQuery(const QString& query)
{
    if (query == m_searchQuery)
        return;
    m_searchQuery = query;
    emit searchQueryChanged();
}

void FontCatalogModel::setActiveCollectionId(const QString& id)
{
    if (id == m_activeCollectionId)
        return;
    m_activeCollectionId = id;
    emit activeCollectionIdChanged();
}

void FontCatalogModel::loadFromDatabase()
{
    // A reload after start-up leaves the progress alone; otherwise the bar would fall back to 85.
    if (!m_startupComplete)
        setStartupProgress(85, QStringLiteral("Stage 3/3: Reading catalog metadata & cache..."));
    logInfo("FontCatalogModel: the catalogue is not part of this build yet; the library is shown empty.");
    // The load is asynchronous: its completion always arrives from the event loop.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Runs as a queued call with the model as its context, so Qt drops it if the model is
            // destroyed first. The completion flag is read again below because start-up may have
            // been marked complete since the call was posted. initialLoadCompleted comes last,
            // when the counts and the progress have already been announced.
            beginResetModel();
            endResetModel();
            emit countsChanged();
            if (!m_startupComplete)
                setStartupProgress(95, QStringLiteral("Stage 3/3: Primary catalog ready."));
            emit initialLoadCompleted();
        },
        Qt::QueuedConnection);
}

void FontCatalogModel::loadGoogleFontsCatalog()
{
    logNotAvailable("Loading the Google Fonts catalogue");
}

void FontCatalogModel::setWarmupWorker(Kernova::SpecimenWarmupWorker* worker)
{
    m_warmupWorker = worker;
}

void FontCatalogModel::setClassificationWorker(Kernova::FontClassificationWorker* worker)
{
    m_classificationWorker = worker;
}

void FontCatalogModel::setImageProvider(FontColorImageProvider* provider)
{
    m_imageProvider = provider;
}

void FontCatalogModel::quitApp()
{
    logInfo("FontCatalogModel::quitApp called: Exiting application gracefully...");
    QCoreApplication::quit();
}

void FontCatalogModel::setAppMinimized(bool minimized)
{
    Kernova::BackgroundJobQueue::instance()->setAppMinimized(minimized);
}

void FontCatalogModel::setCustomPreviewText(const QString& text)
{
    m_customPreviewText = text;
}

void FontCatalogModel::refreshActivationStates() {}

void FontCatalogModel::markFontActivated(const QString&, bool, const QString&, const QString&)
{
    // No rows to mark.
}

void FontCatalogModel::deactivateAll()
{
    logNotAvailable("Deactivating all fonts");
}

void FontCatalogModel::toggleActivation(int)
{
    logNotAvailable("Activation");
}

void FontCatalogModel::applyAdvancedFilters(const QString&, const QString&, const QString&, int, const QString&,
                                            bool, bool, bool, bool)
{
}

void FontCatalogModel::resetAdvancedFilters() {}

void FontCatalogModel::clearFilterTags() {}

void FontCatalogModel::toggleFilterTag(const QString&) {}

QVariantMap FontCatalogModel::getSearchSuggestions(const QString&) const
{
    return {{QStringLiteral("hasMatches"), false},
            {QStringLiteral("collections"), QVariantList()},
            {QStringLiteral("tags"), QVariantList()}};
}

void FontCatalogModel::applyFontTagMap(const QMap<QString, QStringList>& map)
{
    // The map replaces the former tags and is not merged with them, so a file left out of it loses
    // its tags.
    m_fontTags.clear();
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        QString key = it.key().trimmed();
        // Keys holding "://" skip cleanPath, which folds repeated slashes and would damage the
        // scheme.
        if (!key.contains(QLatin1String("://")))
            key = QDir::cleanPath(key);
        key.replace(QLatin1Char('\\'), QLatin1Char('/'));
        // Keys end up trimmed, cleaned, with forward slashes and in lower case: "
        // /Fonts//A/../B.TTF " is stored as "/fonts/b.ttf". A lookup must shape its path the same
        // way to find the entry.
        m_fontTags.insert(key.toLower(), it.value());
    }
    emit userTagsChanged();
    emit selectedFontTagsChanged();
}

void FontCatalogModel::refreshWatchedFoldersCache()
{
    // The store is read and the list converted before m_foldersMutex is taken, so the two locks
    // are not held together and readers wait only for the assignment.
    const std::vector<std::string> folders = CollectionStore::instance().getWatchedFolders();
    QStringList list;
    for (const auto& f : folders)
        list << QString::fromStdString(f);
    QMutexLocker lock(&m_foldersMutex);
    m_watchedFolders = list;
}

QStringList FontCatalogModel::watchedFoldersCache() const
{
    // The copy is made under the lock, so the caller's list stays whole while a refresh replaces
    // the cached one.
    QMutexLocker lock(&m_foldersMutex);
    return m_watchedFolders;
}

void FontCatalogModel::handleIncrementalChanges(const QStringList& addedOrModified, const QStringList& removed,
                                                bool)
{
    logInfo("FontCatalogModel: " + std::to_string(addedOrModified.size()) + " added/modified and "
            + std::to_string(removed.size())
            + " removed files not catalogued: the catalogue is not part of this build yet.");
}

void FontCatalogModel::rescanLibrary()
{
    logNotAvailable("Rescanning the library");
}

void FontCatalogModel::pickAndAddFolder()
{
    logNotAvailable("Adding a watched folder");
}

void FontCatalogModel::scanSystemFonts()
{
    logNotAvailable("Scanning the system fonts");
}

QVariantMap FontCatalogModel::checkSystemFontLibraryStatus(int) const
{
    return {{QStringLiteral("family"), QString()},
            {QStringLiteral("isProtected"), true},
            {QStringLiteral("hasCopy"), false},
            {QStringLiteral("libraryPath"), QString()}};
}

bool FontCatalogModel::uninstallSystemFont(int, bool, const QString&)
{
    logNotAvailable("Uninstalling a system font");
    // False tells the caller that no font was removed.
    return false;
}

int FontCatalogModel::findFontByFamily(const QString&) const
{
    // -1 cannot be a row, so it means that no family was found.
    return -1;
}

int FontCatalogModel::findFirstVariableFont() const
{
    return 0;
}

QVariantMap FontCatalogModel::getFontDetails(int) const
{
    return {};
}

void FontCatalogModel::cancelBatchOperation() {}

void FontCatalogModel::confirmBatchOperation(bool) {}
