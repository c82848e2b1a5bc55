#pragma once

#include <QAbstractListModel>
#include <QMutex>
#include <QStringList>
#include <QVariantMap>

class FontColorImageProvider;
namespace Kernova {
class SpecimenWarmupWorker;
class FontClassificationWorker;
}  // namespace Kernova

// The catalogue list model, exposed to QML as "catalogModel".
//
// Stand-in until the catalogue subsystem lands: it has the members the shell
// and the main window use, keeps the start-up progress and the view state,
// and holds no rows. Loads from the database complete at once with an empty
// catalogue; operations that need a catalogue do nothing and say so.
class FontCatalogModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int startupProgress READ startupProgress NOTIFY startupProgressChanged)
    Q_PROPERTY(QString startupStatusText READ startupStatusText NOTIFY startupStatusTextChanged)
    Q_PROPERTY(bool isStartupComplete READ isStartupComplete NOTIFY isStartupCompleteChanged)
    Q_PROPERTY(int filterMode READ filterMode WRITE setFilterMode NOTIFY filterModeChanged)
    Q_PROPERTY(QString searchQuery READ searchQuery WRITE setSearchQuery NOTIFY searchQueryChanged)
    Q_PROPERTY(QString activeCollectionId READ activeCollectionId WRITE setActiveCollectionId NOTIFY activeCollectionIdChanged)
    Q_PROPERTY(int totalCount READ totalCount NOTIFY countsChanged)
    Q_PROPERTY(int selectedCount READ selectedCount NOTIFY countsChanged)
    Q_PROPERTY(int activeCount READ activeCount NOTIFY activeCountChanged)
    Q_PROPERTY(bool isRightBarOpen READ isRightBarOpen NOTIFY isRightBarOpenChanged)
    Q_PROPERTY(int activeFilterTagCount READ activeFilterTagCount NOTIFY filterTagsChanged)
    Q_PROPERTY(bool isBatchOperating READ falseValue NOTIFY batchStateChanged)
    Q_PROPERTY(bool batchIsActivating READ falseValue NOTIFY batchStateChanged)
    Q_PROPERTY(int batchCurrent READ zeroValue NOTIFY batchStateChanged)
    Q_PROPERTY(int batchTotal READ zeroValue NOTIFY batchStateChanged)
    Q_PROPERTY(bool isIngesting READ falseValue NOTIFY backgroundStateChanged)
    Q_PROPERTY(bool isAiClassifying READ falseValue NOTIFY backgroundStateChanged)
    Q_PROPERTY(bool isDownloadingFont READ falseValue NOTIFY backgroundStateChanged)
    Q_PROPERTY(QString ingestionStatusText READ emptyText NOTIFY backgroundStateChanged)
    Q_PROPERTY(QString aiClassificationStatusText READ emptyText NOTIFY backgroundStateChanged)
    Q_PROPERTY(int aiClassificationCurrent READ zeroValue NOTIFY backgroundStateChanged)
    Q_PROPERTY(int aiClassificationTotal READ zeroValue NOTIFY backgroundStateChanged)

public:
    explicit FontCatalogModel(QObject* parent = nullptr);
    ~FontCatalogModel() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    int startupProgress() const { return m_startupProgress; }
    QString startupStatusText() const { return m_startupStatusText; }
    bool isStartupComplete() const { return m_startupComplete; }
    int filterMode() const { return m_filterMode; }
    QString searchQuery() const { return m_searchQuery; }
    QString activeCollectionId() const { return m_activeCollectionId; }
    int totalCount() const { return 0; }
    int selectedCount() const { return 0; }
    int activeCount() const { return 0; }
    bool isRightBarOpen() const { return false; }
    int activeFilterTagCount() const { return 0; }

    // GUI thread only. Emits each change signal only when its value differs.
    void setStartupProgress(int value, const QString& text);
    Q_INVOKABLE void markStartupComplete();
    Q_INVOKABLE void setFilterMode(int mode);
    Q_INVOKABLE void setSearchQuery(const QString& query);
    void setActiveCollectionId(const QString& id);

    // Starts the load of the current view and returns at once; emits
    // initialLoadCompleted when the rows are in place.
    Q_INVOKABLE void loadFromDatabase();
    Q_INVOKABLE void loadGoogleFontsCatalog();

    void setWarmupWorker(Kernova::SpecimenWarmupWorker* worker);
    void setClassificationWorker(Kernova::FontClassificationWorker* worker);
    void setImageProvider(FontColorImageProvider* provider);

    Q_INVOKABLE void quitApp();
    Q_INVOKABLE void setAppMinimized(bool minimized);
    Q_INVOKABLE void setCustomPreviewText(const QString& text);

    Q_INVOKABLE void refreshActivationStates();
    Q_INVOKABLE void markFontActivated(const QString& filePath, bool activated,
                                       const QString& familyName = QString(),
                                       const QString& styleName = QString());
    Q_INVOKABLE void deactivateAll();
    Q_INVOKABLE void toggleActivation(int row);

    Q_INVOKABLE void applyAdvancedFilters(const QString& designer, const QString& foundry, const QString& script,
                                          int minGlyphs, const QString& license, bool isVariable, bool isColor,
                                          bool isOtf, bool isTtf);
    Q_INVOKABLE void resetAdvancedFilters();
    Q_INVOKABLE void clearFilterTags();
    Q_INVOKABLE void toggleFilterTag(const QString& tagId);
    Q_INVOKABLE QVariantMap getSearchSuggestions(const QString& query) const;

    // Font path -> tag ids.
    void applyFontTagMap(const QMap<QString, QStringList>& map);
    // Safe from any thread.
    void refreshWatchedFoldersCache();
    QStringList watchedFoldersCache() const;
    Q_INVOKABLE void handleIncrementalChanges(const QStringList& addedOrModified, const QStringList& removed,
                                              bool emitToast = true);
    Q_INVOKABLE void rescanLibrary();
    Q_INVOKABLE void pickAndAddFolder();
    Q_INVOKABLE void scanSystemFonts();
    Q_INVOKABLE QVariantMap checkSystemFontLibraryStatus(int row) const;
    Q_INVOKABLE bool uninstallSystemFont(int row, bool backupFirst, const QString& backupFolder);

    Q_INVOKABLE int findFontByFamily(const QString& family) const;
    Q_INVOKABLE int findFirstVariableFont() const;
    Q_INVOKABLE QVariantMap getFontDetails(int row) const;

    Q_INVOKABLE void cancelBatchOperation();
    Q_INVOKABLE void confirmBatchOperation(bool proceed);

signals:
    void startupProgressChanged();
    void startupStatusTextChanged();
    void isStartupCompleteChanged();
    void filterModeChanged();
    void searchQueryChanged();
    void activeCollectionIdChanged();
    void countsChanged();
    void activeCountChanged();
    void isRightBarOpenChanged();
    void filterTagsChanged();
    void batchStateChanged();
    void backgroundStateChanged();
    void initialLoadCompleted();
    void userTagsChanged();
    void selectedFontTagsChanged();
    void watchedFoldersChanged();
    void fontActivationChanged(const QString& filePath, bool activated);
    void batchOperationWarning(int count, bool isActivating);
    void fontDownloadedToast(const QString& message, const QString& detail);
    void folderSyncToast(const QString& message, const QString& iconName, const QString& color);

private:
    bool falseValue() const { return false; }
    int zeroValue() const { return 0; }
    QString emptyText() const { return QString(); }

    int m_startupProgress = 0;
    QString m_startupStatusText;
    bool m_startupComplete = false;
    int m_filterMode = 0;
    QString m_searchQuery;
    QString m_activeCollectionId;
    QString m_customPreviewText;
    QMap<QString, QStringList> m_fontTags;
    mutable QMutex m_foldersMutex;
    QStringList m_watchedFolders;
    Kernova::SpecimenWarmupWorker* m_warmupWorker = nullptr;
    Kernova::FontClassificationWorker* m_classificationWorker = nullptr;
    FontColorImageProvider* m_imageProvider = nullptr;
};
