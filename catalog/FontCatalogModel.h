/*
 * Declares the list model that feeds the catalogue's views and carries out their commands. The
 * property getters defined here read through to member objects that hold the state, such as
 * viewState, progress, selection and googleCatalog, and the NOTIFY signal of a property tells QML
 * to read it again. Rows live in rowStore behind one lock. Loads and tasks hand their outcome to
 * private apply and finish methods, several of which take the generation of a load. Members are
 * spread over several private sections, and their order fixes construction and destruction.
 */
#pragma once

#include "catalog/GoogleFontsSwitch.h"
#include "catalog/activation/CatalogActivation.h"
#include "catalog/filter/CatalogViewState.h"
#include "catalog/filter/ClassificationBatch.h"
#include "catalog/filter/ViewCaches.h"
#include "catalog/google/CatalogGoogle.h"
#include "catalog/model/CatalogCounts.h"
#include "catalog/model/CatalogFilterSnapshot.h"
#include "catalog/model/CatalogLoads.h"
#include "catalog/model/CatalogProgress.h"
#include "catalog/model/CatalogRoles.h"
#include "catalog/model/CatalogRowStore.h"
#include "catalog/model/CatalogServices.h"
#include "catalog/model/FontItem.h"
#include "catalog/model/HydrationQueue.h"
#include "catalog/model/ModelWork.h"
#include "catalog/model/ShownRows.h"
#include "catalog/model/ViewportWarmup.h"
#include "catalog/organisation/CatalogOrganisation.h"
#include "catalog/systemfonts/CatalogSystemFonts.h"
#include "catalog/views/CatalogSelection.h"
#include "catalog/views/DesktopActions.h"
#include "db/SqlCondition.h"
#include "render/SpecimenCatalog.h"

#include <QAbstractListModel>
#include <QHash>
#include <QMap>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <functional>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

// The types declared here appear below as pointers, references, smart pointers, or parameter and
// return types of methods without a body, so a declaration is enough. Code that calls a method
// passing one of them by value needs the full definition.
class CollectionStore;
class RowDetails;
class WatchedFolders;
struct CatalogFolderServices;
class FontColorImageProvider;
class QQuickTextDocument;
class FontActivator;
struct ToggleActivationJob;
struct TimedRun;
namespace ActivationDispatch {
// dispatchLookups() returns this by value, so the source that defines or calls it must include the
// full type.
struct Lookups;
}
struct InitialLoadResult;
struct PageFetchResult;
struct CatalogQuery;
struct RowFilterInputs;
namespace Kernova {
class FontClassificationWorker;
struct AutocompleteEntry;
}  // namespace Kernova

// The catalogue list model behind every view, "catalogModel" in QML: one row per family (or per
// style when families are not grouped), a compact index whose stub rows fill as they come into view.
// Threading, lock order and where its state lives: catalog/model/FontCatalogModel.cpp.
class FontCatalogModel : public QAbstractListModel,
                         public Kernova::SpecimenCatalog,
                         public GoogleFontsSwitch {
    Q_OBJECT
    // Counts (catalog/model/FontCatalogModelCounts.cpp)
    Q_PROPERTY(int totalCount READ totalCount NOTIFY totalCountChanged)
    Q_PROPERTY(int uniqueLocalCount READ uniqueLocalCount NOTIFY uniqueLocalCountChanged)
    Q_PROPERTY(int activeCount READ activeCount NOTIFY activeCountChanged)
    Q_PROPERTY(int favoriteCount READ favoriteCount NOTIFY favoriteCountChanged)
    Q_PROPERTY(int systemCount READ systemCount NOTIFY systemCountChanged)
    Q_PROPERTY(QStringList hiddenSystemFonts READ getHiddenSystemFonts NOTIFY hiddenSystemFontsChanged)
    Q_PROPERTY(int googleCount READ googleCount NOTIFY googleCountChanged)
    Q_PROPERTY(int adobeCount READ adobeCount NOTIFY adobeCountChanged)
    Q_PROPERTY(int colorCount READ colorCount NOTIFY colorCountChanged)
    Q_PROPERTY(int openTypeCount READ openTypeCount NOTIFY openTypeCountChanged)
    Q_PROPERTY(int variableCount READ variableCount NOTIFY variableCountChanged)
    Q_PROPERTY(int recentCount READ recentCount NOTIFY recentCountChanged)
    Q_PROPERTY(int mostUsedCount READ mostUsedCount NOTIFY mostUsedCountChanged)
    Q_PROPERTY(int recentTimeFrame READ recentTimeFrame WRITE setRecentTimeFrame NOTIFY recentTimeFrameChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    // View state (filter facet; catalog/filter/FontCatalogModelViewState.cpp)
    Q_PROPERTY(QString searchQuery READ searchQuery WRITE setSearchQuery NOTIFY searchQueryChanged)
    Q_PROPERTY(QString categoryFilter READ categoryFilter WRITE setCategoryFilter NOTIFY categoryFilterChanged)
    Q_PROPERTY(int filterMode READ filterMode WRITE setFilterMode NOTIFY filterModeChanged)
    Q_PROPERTY(int gridColumns READ gridColumns WRITE setGridColumns NOTIFY gridColumnsChanged)
    Q_PROPERTY(int sortMode READ sortMode WRITE setSortMode NOTIFY sortModeChanged)
    Q_PROPERTY(bool groupByFamily READ groupByFamily WRITE setGroupByFamily NOTIFY groupByFamilyChanged)
    Q_PROPERTY(bool nativeScriptPreviewEnabled READ nativeScriptPreviewEnabled WRITE setNativeScriptPreviewEnabled
                   NOTIFY nativeScriptPreviewEnabledChanged)
    Q_PROPERTY(bool hasActiveFilters READ hasActiveFilters NOTIFY hasActiveFiltersChanged)
    Q_PROPERTY(int selectedCount READ selectedCount NOTIFY selectedCountChanged)
    Q_PROPERTY(bool hasSelectedActive READ hasSelectedActive NOTIFY selectionStateChanged)
    Q_PROPERTY(bool areAllSelectedFavorite READ areAllSelectedFavorite NOTIFY selectionStateChanged)
    // The selected rows in view, which the batch pill counts and acts on.
    Q_PROPERTY(int selectedShownCount READ selectedShownCount NOTIFY selectionStateChanged)
    Q_PROPERTY(bool isBatchOperating READ isBatchOperating NOTIFY batchProgressChanged)
    Q_PROPERTY(int batchCurrent READ batchCurrent NOTIFY batchProgressChanged)
    Q_PROPERTY(int batchTotal READ batchTotal NOTIFY batchProgressChanged)
    Q_PROPERTY(bool batchIsActivating READ batchIsActivating NOTIFY batchProgressChanged)
    Q_PROPERTY(QStringList designerSuggestions READ designerSuggestions NOTIFY suggestionsChanged)
    Q_PROPERTY(QStringList foundrySuggestions READ foundrySuggestions NOTIFY suggestionsChanged)
    Q_PROPERTY(QVariantList designerDirectory READ designerDirectory NOTIFY suggestionsChanged)
    Q_PROPERTY(QVariantList foundryDirectory READ foundryDirectory NOTIFY suggestionsChanged)
    Q_PROPERTY(int filterClassification READ filterClassification WRITE setFilterClassification
                   NOTIFY filterClassificationChanged)
    Q_PROPERTY(int filterWeight READ filterWeight WRITE setFilterWeight NOTIFY filterWeightChanged)
    Q_PROPERTY(int filterWidth READ filterWidth WRITE setFilterWidth NOTIFY filterWidthChanged)
    Q_PROPERTY(int filterXHeight READ filterXHeight WRITE setFilterXHeight NOTIFY filterXHeightChanged)
    Q_PROPERTY(int filterContrast READ filterContrast WRITE setFilterContrast NOTIFY filterContrastChanged)
    Q_PROPERTY(int filterCase READ filterCase WRITE setFilterCase NOTIFY filterCaseChanged)
    Q_PROPERTY(int filterMonospace READ filterMonospace WRITE setFilterMonospace NOTIFY filterMonospaceChanged)
    Q_PROPERTY(int activePropertyFilterCount READ activePropertyFilterCount NOTIFY activePropertyFilterCountChanged)
    Q_PROPERTY(QVariantList collections READ collections NOTIFY collectionsChanged)
    Q_PROPERTY(bool includeSubCollectionFonts READ includeSubCollectionFonts WRITE setIncludeSubCollectionFonts
                   NOTIFY includeSubCollectionFontsChanged)
    Q_PROPERTY(QVariantList watchedFolders READ watchedFolders NOTIFY watchedFoldersChanged)
    Q_PROPERTY(QString activeCollectionId READ activeCollectionId WRITE setActiveCollectionId
                   NOTIFY activeCollectionIdChanged)
    Q_PROPERTY(QString activeFolderPath READ activeFolderPath WRITE setActiveFolderPath NOTIFY activeFolderPathChanged)
    Q_PROPERTY(QVariantList userTags READ userTags NOTIFY userTagsChanged)
    Q_PROPERTY(QStringList activeFilterTags READ activeFilterTags WRITE setActiveFilterTags
                   NOTIFY activeFilterTagsChanged)
    Q_PROPERTY(int activeFilterTagCount READ activeFilterTagCount NOTIFY activeFilterTagsChanged)
    Q_PROPERTY(QVariantList selectedFontTags READ selectedFontTags NOTIFY selectedFontTagsChanged)
    Q_PROPERTY(QVariantMap selectedFontSummary READ selectedFontSummary NOTIFY selectedFontSummaryChanged)
    Q_PROPERTY(bool isRightBarOpen READ isRightBarOpen WRITE setIsRightBarOpen NOTIFY isRightBarOpenChanged)
    Q_PROPERTY(bool facetVariable READ facetVariable WRITE setFacetVariable NOTIFY facetFiltersChanged)
    Q_PROPERTY(bool facetColor READ facetColor WRITE setFacetColor NOTIFY facetFiltersChanged)
    Q_PROPERTY(bool facetOpenType READ facetOpenType WRITE setFacetOpenType NOTIFY facetFiltersChanged)
    Q_PROPERTY(bool facetMonospace READ facetMonospace WRITE setFacetMonospace NOTIFY facetFiltersChanged)
    Q_PROPERTY(int activeFacetCount READ activeFacetCount NOTIFY facetFiltersChanged)
    // Ingestion and start-up (catalog/model/FontCatalogModelProgress.cpp)
    Q_PROPERTY(bool isIngesting READ isIngesting NOTIFY ingestionChanged)
    Q_PROPERTY(int ingestionStage READ ingestionStage NOTIFY ingestionChanged)
    Q_PROPERTY(int ingestionCurrent READ ingestionCurrent NOTIFY ingestionChanged)
    Q_PROPERTY(int ingestionTotal READ ingestionTotal NOTIFY ingestionChanged)
    Q_PROPERTY(QString ingestionStatusText READ ingestionStatusText NOTIFY ingestionChanged)
    Q_PROPERTY(bool isAiClassifying READ isAiClassifying NOTIFY aiClassificationChanged)
    Q_PROPERTY(int aiClassificationCurrent READ aiClassificationCurrent NOTIFY aiClassificationChanged)
    Q_PROPERTY(int aiClassificationTotal READ aiClassificationTotal NOTIFY aiClassificationChanged)
    Q_PROPERTY(int startupProgress READ startupProgress NOTIFY startupProgressChanged)
    Q_PROPERTY(QString startupStatusText READ startupStatusText NOTIFY startupStatusTextChanged)
    Q_PROPERTY(bool isStartupComplete READ isStartupComplete NOTIFY isStartupCompleteChanged)
    Q_PROPERTY(QString aiClassificationStatusText READ aiClassificationStatusText NOTIFY aiClassificationChanged)
    Q_PROPERTY(bool isAiModelLoaded READ isAiModelLoaded NOTIFY aiClassificationChanged)
    Q_PROPERTY(int unclassifiedCount READ unclassifiedCount NOTIFY unclassifiedCountChanged)
    Q_PROPERTY(bool isSmartHybridActive READ isSmartHybridActive NOTIFY smartHybridActiveChanged)
    Q_PROPERTY(bool isDownloadingFont READ isDownloadingFont NOTIFY downloadStateChanged)
    Q_PROPERTY(QString downloadStatusText READ downloadStatusText NOTIFY downloadStateChanged)
    Q_PROPERTY(double downloadProgress READ downloadProgress NOTIFY downloadStateChanged)
    Q_PROPERTY(bool isFetchingMore READ isFetchingMore NOTIFY isFetchingMoreChanged)
    Q_PROPERTY(bool isAutoTagging READ isAutoTagging NOTIFY isAutoTaggingChanged)
    Q_PROPERTY(bool isBatchDownloadingGoogle READ isBatchDownloadingGoogle NOTIFY batchDownloadGoogleChanged)
    Q_PROPERTY(int batchDownloadGoogleCurrent READ batchDownloadGoogleCurrent NOTIFY batchDownloadGoogleProgressChanged)
    Q_PROPERTY(int batchDownloadGoogleTotal READ batchDownloadGoogleTotal NOTIFY batchDownloadGoogleProgressChanged)
    Q_PROPERTY(double batchDownloadGoogleProgress READ batchDownloadGoogleProgress
                   NOTIFY batchDownloadGoogleProgressChanged)
    Q_PROPERTY(QString batchDownloadGoogleStatusText READ batchDownloadGoogleStatusText
                   NOTIFY batchDownloadGoogleProgressChanged)
    Q_PROPERTY(bool isLoadingGoogleCatalog READ isLoadingGoogleCatalog NOTIFY isLoadingGoogleCatalogChanged)

public:
    // Roles of the rows (catalog/model/CatalogRoles.h).
    using enum CatalogRoles::Role;
    using WarmupViewportHandler = ViewportWarmup::Handler;

    // The services have no default, so a model cannot be made without naming them. Whether they
    // bring a runner decides if model tasks run in the background or inline (see modelWork).
    explicit FontCatalogModel(CatalogServices services, QObject* parent = nullptr);
    // Has to be defined in a source file where RowDetails and WatchedFolders are complete types:
    // the unique_ptr members delete them, which does not compile on a mere forward declaration.
    ~FontCatalogModel() override;

    // runningBackgroundTasks() below tells how many tasks are still unfinished. It also gives 0
    // when modelWork is absent, since work then runs inline and leaves nothing pending.
    void stopBackgroundWork();
    // Model tasks begun and not yet finished. Any thread.
    int runningBackgroundTasks() const { return modelWork ? modelWork->running() : 0; }

    // --- Rows, roles and data (catalog/model/FontCatalogModelRows.cpp)
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    // Unlike QAbstractItemModel::data(), `role` has no default here. Calls made through
    // FontCatalogModel must name a role, while calls through the base class still fall back to
    // Qt::DisplayRole.
    QVariant data(const QModelIndex& index, int role) const override;
    // Gives QML delegates the names for the role numbers that the using enum above brings into the
    // class. A role left out of this table cannot be read by name in a delegate.
    QHash<int, QByteArray> roleNames() const override;
    // The present time is passed in, so one `now` can serve a whole batch of rows and a fixed
    // value gives a repeatable text. Both arguments have the same type, so swapping them still
    // compiles.
    static QString lastUsedText(int64_t lastUsedTime, int64_t now);
    // Static, so a key can be made without a model. A path has to be normalised the same way when
    // it is stored and when it is looked up, or the lookup misses.
    static QString normalizePathKey(const QString& path);
    // The indexes sit beside the row lists in rowStore and describe them. After a change to the
    // lists, an index that was not rebuilt could lead a lookup to the wrong row.
    void rebuildPathIndex();
    void rebuildGoogleIndexes();
    // Writes the row into the caller's own FontItem, which stays usable after the lists change.
    // Reading is not free of effects: a snapshot queues the stub it reads through the mutable
    // `hydration`, even though the method is const.
    bool getFontRowSnapshot(int row, FontItem& out) const;

    // --- Lookups and details of a row (catalog/detailsmodel/FontCatalogModelDetails.cpp)
    Q_INVOKABLE int findFontByFamily(const QString& family);
    Q_INVOKABLE QVariantMap getFontDetails(int row);
    Q_INVOKABLE int findFirstVariableFont() const;
    // Row numbers taken by the methods of this section count the rows at the moment of the call. A
    // load, a filter or a new sort order can put another font at the same number, so keep the
    // path, not the row, across such changes.
    Q_INVOKABLE QString getFilePath(int row) const;
    Q_INVOKABLE bool isColorFont(int row) const;
    Q_INVOKABLE QString registerApplicationFont(const QString& pathOrUrl);

    // --- Glyph lists and file readers of the details views (catalog/detailsmodel/RowDetails.h)
    Q_INVOKABLE QVariantList getActualFontGlyphs(int row, const QString& categoryFilter = QString(),
                                                 const QString& customPath = QString());
    Q_INVOKABLE QVariantList getActualFontCategories(int row, const QString& customPath = QString());
    Q_INVOKABLE QStringList getActualFontCategoryNames(int row, const QString& customPath = QString());
    // Returns nothing. fontGlyphsReady brings back the same row and customPath once the glyph
    // catalogue is cached, so a view can tell whether the signal answers its own request.
    Q_INVOKABLE void prepareFontGlyphs(int row, const QString& customPath = QString());
    Q_INVOKABLE void clearGlyphCache();
    // Takes no row, unlike getActualFontGlyphs(), so the caller cannot say here which font it
    // means.
    Q_INVOKABLE QVariantList getGlyphsForCategory(const QString& category) const;
    Q_INVOKABLE QVariantList searchFontGlyphs(int row, const QString& query, const QString& customPath = QString());
    Q_INVOKABLE QVariantList getDetailedOpenTypeFeatures(int row, const QString& customPath = QString());
    Q_INVOKABLE QStringList getSupportedOpenTypeTags(int row);
    Q_INVOKABLE QVariantList getVariableAxes(int row);
    Q_INVOKABLE QVariantMap getTechnicalInspectorReport(int row);
    Q_INVOKABLE QVariantList getFolderCompanionDocuments(int row, const QString& customPath = QString());
    Q_INVOKABLE QVariantMap getComprehensiveFontDetails(int row, const QString& customPath = QString());

    // --- Loading and paging (catalog/model/FontCatalogModelLoad.cpp)
    Q_INVOKABLE void loadFromDatabase();
    // Qt's views ask this before they call fetchMore(). It depends on loads having paging switched
    // on, which enableFetchMore() does; that call only ever turns paging on.
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;
    Q_INVOKABLE void enableFetchMore() { loads.setFetchMoreEnabled(true); }
    // Lets a late result be matched with the load that asked for it: applyInitialLoadResult(),
    // applyPageResult() and applyHydrationResult() each receive a generation. A result carrying 6
    // when this returns 7 belongs to an earlier load.
    qint64 currentLoadGeneration() const { return loads.generation(); }

    // --- Hydration and the viewport (catalog/model/FontCatalogModelHydration.cpp)
    Q_INVOKABLE void updateVisibleViewport(int firstVisibleRow, int lastVisibleRow, int specimenHeight = -1);
    // Works on the model's own rows, whereas the scheduling forms below are const and read the
    // rows the caller passes.
    void ensureRangeHydrated(int first, int last);
    // Const and still able to queue work, because `hydration` is mutable. The range refers to
    // positions in `rows`, which need not be the list now on screen. To give some rows priority
    // use the form with several ranges: {{40, 60}, {20, 80}} puts the stubs of the first range
    // ahead and does not queue them again for the wider one.
    void scheduleRangeHydration(const ShownRows& rows, int first, int last) const;
    // The stubs of `ranges`, in their order, each once: the tasks read them
    // part after part, whichever of them starts first taking the next part.
    void scheduleRangeHydration(const ShownRows& rows, std::initializer_list<std::pair<int, int>> ranges) const;
    // The handler is taken by value and moved into viewport, so a temporary costs no copy.
    void setWarmupViewportHandler(WarmupViewportHandler handler) { viewport.setHandler(std::move(handler)); }
    // Takes the row itself and not its number, so it can also answer for a row that is not shown.
    QString cardPreviewText(const FontItem& row) const;

    // --- Counts (catalog/model/FontCatalogModelCounts.cpp)
    Q_INVOKABLE void refreshStats();
    void updateCategoryCounts(bool preferCached);

    // --- Start-up and ingestion progress (catalog/model/FontCatalogModelProgress.cpp)
    void setStartupProgress(int value, const QString& text);
    Q_INVOKABLE void markStartupComplete();
    void setWarmupWorker(Kernova::SpecimenWarmupWorker* worker);
    void onWarmupProgress(int current, int total);
    void onWarmupFinished(int total);

    // --- Side loads (catalog/model/FontCatalogModelSideLoads.cpp)
    void ensureDbPathToFamilyLoaded();
    // The object returned by read() lives until the end of the return statement, so the map is
    // copied before it goes. QHash shares its data until one side writes, which keeps the copy
    // cheap, and the caller may go on using it whatever happens to the store.
    QHash<QString, QString> dbPathToFamilyMap() const { return rowStore.read()->dbPathToFamily; }
    void startSystemRowsCacheLoad();
    void refreshMetadataAutocomplete();
    int cachedSystemRowCount() const;

    // --- View state of the filter facet (catalog/filter/FontCatalogModelViewState.cpp)
    CatalogFilterSnapshot getActiveFilterSnapshot() const;
    // The database form of the filters held in viewState; filterInputs() serves the in-memory
    // pass. A new filter has to be reflected in both, or the same view would show different rows
    // depending on which path usesDatabaseFiltering() picks.
    Kernova::SqlCondition getActiveFilterWhereClause() const;
    // Both a property setter and invokable, so QML may write filterMode = 3 or call
    // setFilterMode(3). Setters without Q_INVOKABLE, such as setSortMode(), are reached from QML
    // by assigning the property.
    Q_INVOKABLE void setFilterMode(int mode);
    Q_INVOKABLE void setSearchQuery(const QString& query);
    void setCategoryFilter(const QString& value);
    void setGridColumns(int value);
    void setSortMode(int value);
    void setGroupByFamily(bool value);
    Q_INVOKABLE void setNativeScriptPreviewEnabled(bool enabled);
    void setFilterClassification(int v);
    void setFilterWeight(int v);
    void setFilterWidth(int v);
    void setFilterXHeight(int v);
    void setFilterContrast(int v);
    void setFilterCase(int v);
    void setFilterMonospace(int v);
    void setIncludeSubCollectionFonts(bool v);
    void setActiveCollectionId(const QString& id);
    void setActiveFolderPath(const QString& path);
    void setActiveFilterTags(const QStringList& tags);
    void setIsRightBarOpen(bool open);
    void setFacetVariable(bool v);
    void setFacetColor(bool v);
    void setFacetOpenType(bool v);
    void setFacetMonospace(bool v);
    void setRecentTimeFrame(int v);
    // No property goes with the text, so QML has to call this and cannot bind to the value.
    Q_INVOKABLE void setCustomPreviewText(const QString& text);
    // Goes through the setter, so a toggle and an assignment from QML take the same path to
    // isRightBarOpenChanged.
    Q_INVOKABLE void toggleRightBar() { setIsRightBarOpen(!viewState.isRightBarOpen()); }
    // The first three arguments are strings and the last four are flags, so values given in the
    // wrong order still compile. Keep to designer, foundry, script at the start and variable,
    // colour, OTF, TTF at the end.
    Q_INVOKABLE void applyAdvancedFilters(const QString& designer, const QString& foundry, const QString& script,
                                          int minGlyphs, const QString& license, bool isVariable, bool isColor,
                                          bool isOtf, bool isTtf);
    Q_INVOKABLE void resetAdvancedFilters();
    Q_INVOKABLE void clearFilterTags();
    Q_INVOKABLE void toggleFilterTag(const QString& tagId);
    Q_INVOKABLE QVariantMap getSearchSuggestions(const QString& query) const;

    // --- Filtering, toggles and the in-memory pass (catalog/filter/FontCatalogModelFilter.cpp)
    Q_INVOKABLE void toggleFacet(const QString& facetName);
    Q_INVOKABLE void togglePropertyFilter(const QString& propName, int value);
    Q_INVOKABLE void toggleClassificationFilter(int catId);
    Q_INVOKABLE void shuffle();
    bool usesDatabaseFiltering() const;
    // Derived from activeFacetCount(), the number QML reads, so the two cannot disagree.
    bool hasActiveFacet() const { return activeFacetCount() > 0; }
    void applyFilter();

    // --- Facets of later subsystems, each saying when it does nothing (catalog/FontCatalogModelPending.cpp)
    Q_INVOKABLE void loadGoogleFontsCatalog();
    // Stores no ownership in the signature: the worker comes as a raw pointer, and whoever made it
    // has to keep it alive while the model may use it. The same goes for setImageProvider().
    void setClassificationWorker(Kernova::FontClassificationWorker* worker);
    void setImageProvider(FontColorImageProvider* provider);
    Q_INVOKABLE void quitApp();
    Q_INVOKABLE void setAppMinimized(bool minimized);
    Q_INVOKABLE void refreshActivationStates();
    Q_INVOKABLE void markFontActivated(const QString& filePath, bool activated, const QString& familyName = QString(),
                                       const QString& styleName = QString());
    Q_INVOKABLE void deactivateAll();
    // -1 cannot be an index, so the default names no single style of the row. syncWithAffinity()
    // and syncWithFigma() have the same default.
    Q_INVOKABLE void toggleActivation(int row, int styleIndex = -1);
    void applyFontTagMap(const QMap<QString, QStringList>& map);
    Q_INVOKABLE void cancelBatchOperation();
    Q_INVOKABLE void confirmBatchOperation(bool proceed);

    // --- Activation: toggles, timed activations, bulk commands, row states (catalog/activation/)
    Q_INVOKABLE void toggleActivationByPath(const QString& filePath, const QString& familyName = QString());
    // Takes the wanted state, where toggleActivationByPath() flips the present one. Asking twice
    // for the same state therefore means the same thing, while two toggles cancel out.
    Q_INVOKABLE void setPathActivationAsync(const QString& filePath, bool active,
                                            const QString& familyName = QString());
    Q_INVOKABLE void setFamilyActivationAsync(int familyId, bool active);
    Q_INVOKABLE void setFamilyActivationByNameAsync(const QString& familyName, bool active);
    // A plain method gives QML no change notice. A view that shows this has to listen to
    // activationPendingChanged, which carries the same familyId and the new state.
    Q_INVOKABLE bool isFamilyPending(int familyId) const;
    Q_INVOKABLE bool isRowPending(int row) const;
    Q_INVOKABLE bool isPathActivated(const QString& filePath) const;
    Q_INVOKABLE void activateTimed(int row, const QString& mode, int customSeconds = 0);
    // Takes a point in time, in epoch seconds, while activateTimed() takes a mode with a length
    // and extendTimed() takes seconds to add. For an end one hour away pass the present epoch time
    // plus 3600, not 3600 alone.
    Q_INVOKABLE void activateTimedUntil(int row, qulonglong targetEpochSeconds);
    Q_INVOKABLE void extendTimed(int row, int addSeconds);
    Q_INVOKABLE void makeTimedPermanent(int row);
    // Uses the same unsigned 64-bit type as the target of activateTimedUntil(), so a value can
    // pass between the two without narrowing.
    Q_INVOKABLE qulonglong getTimedExpiresAt(int row) const;
    Q_INVOKABLE void activateTroves(bool active);
    Q_INVOKABLE void activateActiveFonts(bool active);
    Q_INVOKABLE void activateFavorites(bool active);
    Q_INVOKABLE void activateCollection(const QString& collectionId, bool active);
    Q_INVOKABLE void activateFolder(const QString& folderPath, bool active);
    Q_INVOKABLE void activateMostUsedFonts(bool active);
    Q_INVOKABLE void activateRecentFonts(bool active);
    Q_INVOKABLE void activateSelected();
    Q_INVOKABLE void deactivateSelected();
    // The full form of the batch command. The overload with one argument passes an empty id list
    // to it, so both calls from QML meet here and a change made here covers both.
    Q_INVOKABLE void startBatchActivation(bool active, const QList<int>& familyIds);
    Q_INVOKABLE void startBatchActivation(bool active) { startBatchActivation(active, QList<int>()); }
    // The engine the activation commands drive in place of the services' one.
    void setActivationEngine(FontActivator* engine) { activation.setEngine(engine); }
    void checkTimedActivationExpiry();

    // --- Property accessors
    int totalCount() const;
    // Reads a number held by sidebarCounts and counts nothing itself. The value is only as recent
    // as the last update there, and QML does not read it again until the matching signal is sent.
    int uniqueLocalCount() const { return sidebarCounts.uniqueLocal(); }
    int activeCount() const;
    int favoriteCount() const;
    int systemCount() const { return sidebarCounts.system(); }
    int googleCount() const { return sidebarCounts.google(); }
    int adobeCount() const { return sidebarCounts.adobe(); }
    int colorCount() const { return sidebarCounts.color(); }
    int openTypeCount() const { return sidebarCounts.openType(); }
    int variableCount() const { return sidebarCounts.variable(); }
    int recentCount() const { return sidebarCounts.recent(); }
    int mostUsedCount() const { return sidebarCounts.mostUsed(); }
    int recentTimeFrame() const { return sidebarCounts.recentTimeFrame(); }
    bool isLoading() const { return progress.loading(); }
    QString searchQuery() const { return viewState.searchQuery(); }
    QString categoryFilter() const { return viewState.categoryFilter(); }
    int filterMode() const { return viewState.filterMode(); }
    int gridColumns() const { return viewState.gridColumns(); }
    int sortMode() const { return viewState.sortMode(); }
    bool groupByFamily() const { return viewState.groupByFamily(); }
    bool nativeScriptPreviewEnabled() const { return viewState.nativeScriptPreviewEnabled(); }
    bool hasActiveFilters() const;
    // Asks the selection directly and has its own signal, selectedCountChanged. The cast narrows
    // the count to the int that the property declares.
    int selectedCount() const { return static_cast<int>(selection.count()); }
    // Reads the flags last published, not the selection as it stands. This getter and the two
    // after it share that one set and the signal selectionStateChanged, so new flags must be
    // published before the signal is sent. With three fonts selected and one of them hidden by a
    // search, selectedCount is 3 and selectedShownCount is 2.
    bool hasSelectedActive() const { return selection.publishedFlags().hasActive; }
    bool areAllSelectedFavorite() const { return selection.publishedFlags().allFavorite; }
    int selectedShownCount() const { return selection.publishedFlags().shown; }
    // The four batch getters read the same object, activation.batch(), so one batchProgressChanged
    // is enough to refresh them together.
    bool isBatchOperating() const { return activation.batch().isRunning(); }
    int batchCurrent() const { return activation.batch().current(); }
    int batchTotal() const { return activation.batch().total(); }
    bool batchIsActivating() const { return activation.batch().isActivating(); }
    QStringList designerSuggestions() const { return viewState.designerSuggestions(); }
    QStringList foundrySuggestions() const { return viewState.foundrySuggestions(); }
    QVariantList designerDirectory() const { return viewState.designerDirectory(); }
    QVariantList foundryDirectory() const { return viewState.foundryDirectory(); }
    // Classification has a reader of its own in viewState, while weight, width, x-height,
    // contrast, case and monospace are looked up through property() with an enumerator. A new
    // property of that second kind needs an enumerator, a getter, a setter and a signal.
    int filterClassification() const { return viewState.classificationFilter(); }
    int filterWeight() const { return viewState.property(CatalogViewState::Property::Weight); }
    int filterWidth() const { return viewState.property(CatalogViewState::Property::Width); }
    int filterXHeight() const { return viewState.property(CatalogViewState::Property::XHeight); }
    int filterContrast() const { return viewState.property(CatalogViewState::Property::Contrast); }
    int filterCase() const { return viewState.property(CatalogViewState::Property::Case); }
    int filterMonospace() const { return viewState.property(CatalogViewState::Property::Monospace); }
    int activePropertyFilterCount() const;
    QVariantList collections() const;
    bool includeSubCollectionFonts() const { return viewState.includeSubCollectionFonts(); }
    QVariantList watchedFolders() const;
    QString activeCollectionId() const { return viewState.activeCollectionId(); }
    QString activeFolderPath() const { return viewState.activeFolderPath(); }
    QVariantList userTags() const;
    QStringList activeFilterTags() const { return viewState.activeFilterTags(); }
    // Counts the same list that activeFilterTags() returns and shares its signal, so the list and
    // its number change together in QML.
    int activeFilterTagCount() const { return static_cast<int>(viewState.activeFilterTags().size()); }
    // Forwards to the organisation section, where the tags are gathered.
    QVariantList selectedFontTags() const { return organisationSelectedFontTags(); }
    bool isRightBarOpen() const { return viewState.isRightBarOpen(); }
    bool facetVariable() const { return viewState.facetVariable(); }
    bool facetColor() const { return viewState.facetColor(); }
    bool facetOpenType() const { return viewState.facetOpenType(); }
    bool facetMonospace() const { return viewState.facetMonospace(); }
    int activeFacetCount() const;
    bool isIngesting() const { return progress.ingesting(); }
    int ingestionStage() const { return progress.ingestionStage(); }
    int ingestionCurrent() const { return progress.ingestionCurrent(); }
    int ingestionTotal() const { return progress.ingestionTotal(); }
    QString ingestionStatusText() const { return progress.ingestionStatusText(); }
    bool isAiClassifying() const { return progress.classifying(); }
    int aiClassificationCurrent() const { return progress.classificationCurrent(); }
    int aiClassificationTotal() const { return progress.classificationTotal(); }
    int startupProgress() const { return progress.startupProgress(); }
    QString startupStatusText() const { return progress.startupStatusText(); }
    bool isStartupComplete() const { return progress.startupComplete(); }
    QString aiClassificationStatusText() const { return progress.classificationStatusText(); }
    bool isAiModelLoaded() const;
    int unclassifiedCount() const;
    bool isSmartHybridActive() const;
    // googleCatalog keeps two kinds of progress apart: the font download read here, announced by
    // downloadStateChanged, and the batch download read by the batchDownloadGoogle getters, which
    // has signals of its own.
    bool isDownloadingFont() const { return googleCatalog.isDownloading(); }
    QString downloadStatusText() const { return googleCatalog.downloadStatusText(); }
    double downloadProgress() const { return googleCatalog.downloadProgress(); }
    // Separate from isLoading(): this one has its own signal, so a view can show that more rows
    // are being fetched without hiding those it already has.
    bool isFetchingMore() const { return progress.fetchingMore(); }
    bool isAutoTagging() const { return progress.autoTagging(); }
    bool isBatchDownloadingGoogle() const { return googleCatalog.isBatchRunning(); }
    int batchDownloadGoogleCurrent() const { return googleCatalog.batchCurrent(); }
    int batchDownloadGoogleTotal() const { return googleCatalog.batchTotal(); }
    double batchDownloadGoogleProgress() const { return googleCatalog.batchProgress(); }
    QString batchDownloadGoogleStatusText() const { return googleCatalog.batchStatusText(); }
    bool isLoadingGoogleCatalog() const { return googleCatalog.isLoading(); }

signals:
    // Carries path, state and family id, so a listener can update one item without asking the
    // model for its row.
    void fontActivationChanged(const QString& filePath, bool isActivated, int familyId);
    void activationPendingChanged(int familyId, bool isPending);
    void totalCountChanged();
    void uniqueLocalCountChanged();
    void activeCountChanged();
    void favoriteCountChanged();
    void systemCountChanged();
    void hiddenSystemFontsChanged();
    void googleCountChanged();
    void adobeCountChanged();
    void colorCountChanged();
    void openTypeCountChanged();
    void variableCountChanged();
    void recentCountChanged();
    void mostUsedCountChanged();
    void recentTimeFrameChanged();
    void isLoadingChanged();
    void isFetchingMoreChanged();
    // Notifies the running flag, the stage, both numbers and the text of the ingestion. Set them
    // all before emitting, or QML reads a mixture of old and new values.
    void ingestionChanged();
    void searchQueryChanged();
    void categoryFilterChanged();
    void filterModeChanged();
    void gridColumnsChanged();
    void sortModeChanged();
    // hasActiveFilters has no setter because it is worked out from other state. Code that changes
    // a filter therefore has to send this signal too when the answer may have changed; a binding
    // would otherwise keep its old value. activePropertyFilterCountChanged below follows the same
    // rule.
    void hasActiveFiltersChanged();
    // Serves four properties, the designer and foundry suggestions and both directories, so one
    // emission makes QML read the four lists again. Send it once after all are replaced.
    void suggestionsChanged();
    void selectedCountChanged();
    void selectionStateChanged();
    void batchProgressChanged();
    // Carries the count and the direction as arguments, so a dialog can word its question without
    // reading the batch properties.
    void batchOperationWarning(int count, bool isActivating);
    void startupProgressChanged();
    void startupStatusTextChanged();
    void isStartupCompleteChanged();
    // Has no arguments: a listener that wants numbers has to read the count properties.
    void initialLoadCompleted();
    void collectionsChanged();
    void includeSubCollectionFontsChanged();
    void watchedFoldersChanged();
    void activeCollectionIdChanged();
    void activeFolderPathChanged();
    void userTagsChanged();
    void activeFilterTagsChanged();
    void selectedFontTagsChanged();
    void selectedFontSummaryChanged();
    void isRightBarOpenChanged();
    // Shared by the four facet flags and activeFacetCount, so the number is read again whichever
    // facet changed.
    void facetFiltersChanged();
    void autoTagFinished(int tagsCount, int fontsCount);
    void isAutoTaggingChanged();
    void groupByFamilyChanged();
    void filterClassificationChanged();
    void filterWeightChanged();
    void filterWidthChanged();
    void filterXHeightChanged();
    void filterContrastChanged();
    void filterCaseChanged();
    void filterMonospaceChanged();
    void activePropertyFilterCountChanged();
    // Covers the running flag, both numbers, the status text and isAiModelLoaded, so loading a
    // model has to be announced with this signal even when no run is under way. The unclassified
    // count has a separate one.
    void aiClassificationChanged();
    void unclassifiedCountChanged();
    void smartHybridActiveChanged();
    void downloadStateChanged();
    void fontDownloadedToast(const QString& message, bool success);
    // A toast; `kind` is one of ToastKind's (the theme colours it).
    void folderSyncToast(const QString& message, const QString& iconName, const QString& kind);
    void downloadFinished(const QString& familyName, bool success);
    void fontDownloadFailed(int row, const QString& familyName);
    // Only for the start and end of a batch as seen by isBatchDownloadingGoogle; the numbers, the
    // fraction and the text are refreshed by the progress signal below. A finished batch may need
    // both.
    void batchDownloadGoogleChanged();
    void batchDownloadGoogleProgressChanged();
    void isLoadingGoogleCatalogChanged();
    void nativeScriptPreviewEnabledChanged();
    // The glyph catalogue asked for by prepareFontGlyphs is cached.
    void fontGlyphsReady(int row, const QString& customPath);

private:
    // This class can reach the private part as well, so renaming or removing a private member may
    // break code outside the model.
    friend class FontCatalogModelTestAccess;
    bool isViewUnfiltered() const;
    // The result comes by value, so the caller can move its lists in rather than copy them. The
    // generation comes beside it because the view may have been loaded anew since the work began.
    void applyInitialLoadResult(qint64 generation, InitialLoadResult result);
    CatalogLoads::ViewChoices currentViewChoices() const;
    // Shows `shown` (held: `all`) in place of the shown rows by removals,
    // insertions and changes of rows; false, with nothing changed, when the
    // rows that stay would not keep their order.
    bool showLoadedRowsAsChange(QList<FontItem> all, QList<FontItem> shown, bool grouped);
    // Offset and limit name a slice of the result: offset 200 with limit 100 asks for the rows 200
    // to 299. The rows do not come back from this call; applyPageResult() receives them together
    // with a generation.
    void fetchPageAsync(int offset, int limit, const QString& searchText);
    void applyPageResult(qint64 generation, PageFetchResult result);
    void armPostLoadTimers();
    // Appends the Google colour or variable rows the view asks for; how many.
    int mergeGoogleRows(QList<FontItem>& items);
    // Brings family keys as well as row numbers. A number noted when the work was queued can point
    // at another family after rows were removed or sorted, and the key allows that to be noticed.
    void applyHydrationResult(qint64 generation, const std::vector<QString>& familyKeys,
                              const std::vector<int>& rowIndexes, const QList<FontItem>& built,
                              const QSet<QString>& familiesRead);
    // Stops showing the stubs of these families (row keys) whose records the
    // view's filters refused, signalling each removal.
    void dropRefusedStubs(qint64 generation, const QSet<QString>& familyKeys);
    // Returns a completed copy and leaves the row it was given as it was, so it can be used on a
    // row read from shared lists.
    FontItem completeLookedUpRow(const FontItem& row) const;
    void refreshHydrationInputs();
    void updateDefaultPreviewText();
    void applyCounts(const CategoryCounts& counts);
    // isLoading has no WRITE accessor, so its changes come from inside the model. isFetchingMore
    // is the same.
    void setIsLoading(bool value);
    void setIsFetchingMore(bool value);
    void reloadIfDatabaseBacked();
    void refreshView();
    // Replaces the shown rows: `change` puts the new ones in the row store
    // while the views are told of a reset (catalog/model/FontCatalogModelRows.cpp).
    void resetShownRows(const std::function<void()>& change);
    // Stops showing row `row`: `change` takes it out of the row store. The
    // last row goes by a reset (see resetShownRows).
    void removeShownRow(int row, const std::function<void()>& change);

    // --- Activation (catalog/activation/)
    FontActivator& engine() const;
    void connectActivationTimers();
    void finishToggle(const ToggleActivationJob& job);
    // Gives two answers: the rows as the return value, and through `anyChanged` whether something
    // changed at all. Read the flag for that question and do not infer it from an empty list.
    QList<int> recomputeActivationStates(bool& anyChanged);
    // `states` maps a file to whether it is active. expiresAt is a pointer so that a missing
    // expiry (null, the default) can be told from the number 0; it is read, not kept or written,
    // as the const says of its target.
    QList<int> applyFileStates(const QHash<QString, bool>& states, const int64_t* expiresAt = nullptr);
    // The row list is taken by value, so the method can reorder its own copy without touching the
    // caller's.
    void publishRowChanges(QList<int> changedRows, const QList<int>& roles);
    // Takes a function that returns another function. `work` gets no model, and the step it
    // returns is handed one, which separates the slow part from the part that changes rows. For
    // example, `work` can collect file states from the engine and return a step that passes them
    // to applyFileStates(). Do not capture the model in `work` to reach its rows.
    void runActivationTask(std::function<std::function<void(FontCatalogModel&)>()> work);
    // `after` receives the model as an argument, so the continuation does not have to capture a
    // pointer to it.
    void runFamiliesOnEngine(bool active, const QList<FontItem>& families,
                             std::function<void(FontCatalogModel&, const QString&, bool)> after);
    // Fills `family` and `files` for the caller and reports by its bool; use the two only after a
    // true result.
    bool timedTargetOf(int row, QString& family, QStringList& files);
    void applyTimedRun(const TimedRun& run, const QList<int>& roles);
    ActivationDispatch::Lookups dispatchLookups();
    void runBatchStep();
    void endBatch();
    // Opens a batch for the given families; runBatchStep() and endBatch() are the other two parts.
    // Splitting the work lets progress be announced between steps.
    void beginBatch(bool active, const QList<int>& ids);
    // Declared before `services` and so constructed before it: an initialiser for this member must
    // use the constructor's parameter, since the `services` member does not exist yet at that
    // point. Destruction runs the other way round.
    CatalogActivation activation;

    CatalogServices services;
    CatalogCounts sidebarCounts;
    CatalogProgress progress;
    CatalogLoads loads;
    // Row snapshots (const, any thread) queue the stubs they read.
    mutable HydrationQueue hydration;
    ViewportWarmup viewport;
    // Holds the selection apart from the row lists, so replacing the shown rows does not by itself
    // empty it.
    CatalogSelection selection;
    DesktopActions desktop;
    CatalogOrganisation organisation;
    CatalogViewState viewState;
    ViewCaches viewCaches;
    // Runs every model task; absent when the services have no runner (work runs inline).
    std::unique_ptr<ModelWork> modelWork;
    // Null until setClassificationWorker() is called, so code that uses it has to cope with a
    // model that has no worker. As a raw pointer it deletes nothing when the model goes.
    // imageProvider below follows the same rules.
    Kernova::FontClassificationWorker* classificationWorker = nullptr;
    FontColorImageProvider* imageProvider = nullptr;
    // The row lists, their indexes and the one lock that guards them.
    CatalogRowStore rowStore;
    // The most rows the views have been told of since the last reset, and
    // the blank rows a reset shows past the new ones (see resetShownRows).
    int rowsToldSinceReset = 0;
    // Because of these rows the views can see a larger count than there are fonts: 120 rows with a
    // blank tail of 30 read as 150. Code that walks the rows by the count the views see must
    // expect blank ones at the end.
    int blankTailRows = 0;
    // Owned here and declared after rowStore, so it is destroyed while the row store still exists.
    std::unique_ptr<RowDetails> details;

    // --- Collections, tags, favourites, automatic tagging (catalog/organisation/FontCatalogModelOrganisation.cpp)
public:
    // The store the organisation uses in place of the services' one; a
    // test's own must outlive the model.
    void setCollectionStore(CollectionStore* store) { organisation.setStore(store); }
    QVariantList organisationCollections() const;
    QVariantList organisationUserTags() const;
    QVariantList organisationSelectedFontTags() const;
    Q_INVOKABLE bool isCollectionExpanded(const QString& collectionId) const;
    Q_INVOKABLE void toggleCollectionExpansion(const QString& collectionId);
    // The default colour is written out four times in this section, here and in
    // createSubCollection(), createTag() and createAndAssignTagToSelected(). Change them together
    // to keep new items alike.
    Q_INVOKABLE void createCollection(const QString& name, const QString& color = QStringLiteral("#ea580c"));
    Q_INVOKABLE void createSubCollection(const QString& parentId, const QString& name,
                                         const QString& color = QStringLiteral("#ea580c"));
    Q_INVOKABLE void updateCollection(const QString& id, const QString& name, const QString& color);
    // Cascading is on unless the caller says otherwise, so a call with the id alone asks for the
    // wider deletion. Pass false to turn it off.
    Q_INVOKABLE void deleteCollection(const QString& id, bool cascadeDelete = true);
    // A const question that a view can ask while a collection is being dragged, before anything is
    // moved. reparentCollection() is the call that makes the change, and its bool tells whether it
    // did.
    Q_INVOKABLE bool canReparentCollection(const QString& collectionId, const QString& targetParentId) const;
    Q_INVOKABLE bool reparentCollection(const QString& collectionId, const QString& newParentId);
    Q_INVOKABLE void addFontToCollection(const QString& collectionId, int row);
    Q_INVOKABLE void removeFontFromCollection(const QString& collectionId, int row);
    // Works by path and not by row, so it can also name a font that the present view does not
    // show.
    Q_INVOKABLE void removeFontPathFromCollection(const QString& collectionId, const QString& filePath);
    Q_INVOKABLE void addSelectedToCollection(const QString& collectionId);
    Q_INVOKABLE void removeSelectedFromCollection(const QString& collectionId);
    // The list has the variant form in which QML hands over a drop's URLs. The returned number
    // lets the caller say how many fonts were added.
    Q_INVOKABLE int addDroppedFontsToCollection(const QString& collectionId, const QVariantList& urls);
    Q_INVOKABLE void startDragCollection(const QString& collectionId);
    QStringList collectionViewPaths(const QString& collectionId) const;
    int pathListRevisionValue() const { return organisation.pathListRevision(); }
    Q_INVOKABLE QString createTag(const QString& name, const QString& color = QStringLiteral("#ea580c"));
    Q_INVOKABLE bool updateTag(const QString& id, const QString& newName, const QString& newColor);
    Q_INVOKABLE bool deleteTag(const QString& id);
    Q_INVOKABLE void assignTagToSelected(const QString& tagId);
    Q_INVOKABLE void removeTagFromSelected(const QString& tagId);
    Q_INVOKABLE void createAndAssignTagToSelected(const QString& name,
                                                  const QString& color = QStringLiteral("#ea580c"));
    Q_INVOKABLE QVariantList getTagsForFont(const QString& filePath);
    Q_INVOKABLE void loadTagsFromDb();
    // Returns nothing: autoTagFinished brings the number of tags and of fonts, and isAutoTagging
    // tells QML whether a run is under way. Google fonts are included unless false is passed.
    Q_INVOKABLE void autoTagLibrary(bool includeGoogleFonts = true);
    Q_INVOKABLE void toggleFavoriteByPath(const QString& filePath);
    Q_INVOKABLE bool isPathFavorite(const QString& filePath) const;
    Q_INVOKABLE void favoriteCollection(const QString& collectionId);
    Q_INVOKABLE void clearAllFavorites();
    Q_INVOKABLE void toggleFavorite(int row);
    Q_INVOKABLE void favoriteSelected();
    Q_INVOKABLE void unfavoriteSelected();
    Q_INVOKABLE void favoriteTroves();
    Q_INVOKABLE void favoriteActiveFonts();
    Q_INVOKABLE void favoriteFolder(const QString& folderPath);
    Q_INVOKABLE void favoriteRecentFonts();
    Q_INVOKABLE void favoriteMostUsedFonts();
    Q_INVOKABLE void clearRecentHistory();
    Q_INVOKABLE void clearMostUsedHistory();
    Q_INVOKABLE void selectTroves();
    Q_INVOKABLE void selectActiveFonts();
    Q_INVOKABLE void selectFavorites();
    Q_INVOKABLE void selectRecentFonts();
    Q_INVOKABLE void selectMostUsedFonts();
    // Static, so the answer depends on the mode alone and can be had before the model switches to
    // that mode.
    static bool isOrganisationView(int filterMode);
    void notifyOrganisationChanged();  // collections and tags read again (after a restore)

private:
    void connectOrganisationSignals();
    void announceCollectionsChanged();
    void announceUserTagsChanged();
    void startOrganisationViewLoad(qint64 generation, const CatalogQuery& query);
    void favoriteUsageRows(bool recent);
    // The one place where the store in use is looked up. Going through it matters because
    // setCollectionStore() may have put another store in place of the services' one.
    CollectionStore& organisationStore() const;
    void refreshShownCollection(const QString& collectionId);
    // Returns a list because a row can stand for a whole family, which may consist of several
    // files when families are grouped.
    static QStringList collectionFilesOfRow(const FontItem& row);
    QList<int> selectedVisibleRows() const;
    void emitFavoriteFlags(const QSet<QString>& paths);
    // Works on lists the caller hands over, as do resyncRowCachesLocked() and
    // setVisibleRowsLocked(). Call it with the row store's lock held for writing, and do not take
    // that lock again inside.
    void propagateFavoriteLocked(HeldRows& lists, const FontItem& changed, bool favourite);
    // The test picks the rows, so commands such as those for active fonts or one folder can share
    // a single pass. It is called with held rows, so it should be quick and must not call back
    // into the model's lists.
    void favoriteHeldRows(const std::function<bool(const FontItem&)>& test);
    void selectSmartList(int view);

    // --- Watched folders, rescans, the folder tree and changes on disk (catalog/folders/)
public:
    // Takes the services by const reference and apart from the constructor, so folder work needs
    // this call after the model is built.
    void setFolderServices(const CatalogFolderServices& folderServices);
    Q_INVOKABLE void addWatchedFolder(const QString& path);
    Q_INVOKABLE void removeWatchedFolder(const QString& path);
    Q_INVOKABLE void rescanLibrary();
    Q_INVOKABLE void scanSystemFonts();
    void scanEmptyCatalogue();  // the first start's scan; from any thread
    Q_INVOKABLE void pickAndAddFolder();
    Q_INVOKABLE void toggleFolderExpansion(const QString& path);
    Q_INVOKABLE bool isFolderExpanded(const QString& path) const;
    void refreshWatchedFoldersCache();
    void notifyWatchedFoldersChanged();
    // The toast is on by default. Pass false when the change should reach the rows without a
    // message to the user.
    Q_INVOKABLE void handleIncrementalChanges(const QStringList& addedOrModified, const QStringList& removed,
                                              bool emitToast = true);
    // Takes the same two lists as handleIncrementalChanges(), but as std::string and without the
    // toast flag, so a caller on this path cannot ask for silence.
    void queueIncrementalChanges(const std::vector<std::string>& addedOrModified,
                                 const std::vector<std::string>& removed);
    Q_INVOKABLE void reconcileOrphanFontsAsync();
    bool isFolderScanRunning() const;

private:
    void finishFolderAddition(int fontCount, const QString& cleanPath, const QString& displayName);
    void finishFolderRemoval(const QString& key);
    void announceSystemScan();
    void runSystemScan();
    // One pair of endings serves both kinds of scan: this for success and reportScanFailure() for
    // an error. `systemOnly` tells them which kind it was, so pass the value the scan was started
    // with.
    void finishLibraryScan(bool systemOnly, int fontCount);
    void reportScanFailure(bool systemOnly, const std::string& error);
    // GUI-thread halves of a watcher batch.
    void removeRowsForPaths(const QStringList& removed);
    // The count is passed beside the keys because a set drops duplicates: two removed paths that
    // normalise to the same key give one key but a count of 2.
    void removeRowsForKeys(const QSet<QString>& keys, qsizetype removedCount);
    // `removed` holds the paths as reported and `removedKeys` the keys used to find rows. The two
    // must describe the same batch.
    void applyIncrementalChanges(const QStringList& addedOrModified, const QStringList& removed,
                                 const QSet<QString>& removedKeys, bool emitToast);
    void mergeIngestedRows(const QList<FontItem>& built, const QSet<QString>& shownPaths);
    void afterIncrementalChange(qsizetype added, qsizetype removed, bool emitToast, const QString& firstName);
    void resyncRowCachesLocked(HeldRows& lists);

    // Owned by the model and declared after rowStore, so it is destroyed before the rows are.
    std::unique_ptr<WatchedFolders> folderState;

    // --- Views: specimens, the selection, deleting, file and shell actions (catalog/views/)
public:
    // The specimen side's way to read a row. It fills the caller's struct and returns a bool, so
    // no reference into the row lists leaves the model and the result can be used on another
    // thread.
    bool specimenRowSnapshot(int row, Kernova::SpecimenFontRow& out) const override;
    QVariantList specimenGlyphs(int row, const QString& category, const QString& fontPath) override;
    bool googleFontsEnabled() const override { return m_googleFontsEnabled; }
    Q_INVOKABLE bool fileExists(const QString& path) const;
    Q_INVOKABLE bool isSelected(int row) const;
    // Up to `limit` selected fonts ("filePath", "family", "subfamily"): the
    // shown rows first, then those a search or filter hides.
    Q_INVOKABLE QVariantList selectedFontFiles(int limit) const;
    Q_INVOKABLE void selectSingle(int row);
    Q_INVOKABLE void toggleSelection(int row);
    Q_INVOKABLE void selectRange(int fromRow, int toRow);
    // A JavaScript array arrives as a list of variants, so each entry has to be converted to a row
    // number before use.
    Q_INVOKABLE void selectIndices(const QVariantList& indices);
    Q_INVOKABLE void selectAll();
    Q_INVOKABLE void clearSelection();
    Q_INVOKABLE void selectCollection(const QString& collectionId);
    Q_INVOKABLE void selectFolder(const QString& folderPath);
    QVariantMap selectedFontSummary() const;
    // Works on one row, while deleteSelected() takes the whole selection. How many files went to
    // the Trash and how many stayed is told by fontsDeleted, which can report a partly failed
    // deletion where a bool cannot.
    Q_INVOKABLE bool deleteFont(int row);
    Q_INVOKABLE void deleteSelected();
    Q_INVOKABLE void revealInExplorer(const QString& filePath);
    Q_INVOKABLE void copyToClipboard(const QString& text);
    // Qt Quick's TextEdit has no line height property, so QML passes its text document here. The
    // multiplier is relative: 1.5 asks for lines one and a half times as high.
    Q_INVOKABLE void setDocumentLineHeight(QQuickTextDocument* quickDoc, double multiplier);
    Q_INVOKABLE void startDrag(int row);
    using DragContents = DesktopActions::DragContents;
    // Gives what a drag would carry without starting one, so the contents can be examined without
    // a pointer or a drop target.
    DragContents dragContents(int row) const;
    Q_INVOKABLE void syncWithAffinity(int row, int styleIndex = -1);
    Q_INVOKABLE void syncWithFigma(int row, int styleIndex = -1);
    // The desktop's Trash and file manager unless a test sets its own.
    using FileTrashFunction = DesktopActions::FileTrashFunction;
    void setFileTrash(FileTrashFunction trash) { desktop.setFileTrash(std::move(trash)); }
    // Shared ownership keeps the object alive as long as the model holds it, even if the caller
    // lets go at once. It is const, so it has to work through const calls.
    void setFileManagerReveal(std::shared_ptr<const Kernova::Platform::FileManagerReveal> reveal);
    // Three colours of one type, so a wrong order compiles and shows only on screen: surface,
    // accent, text.
    void setDragColors(const QColor& surface, const QColor& accent, const QColor& text);

signals:
    // A delete finished: files moved to the Trash, files that stayed.
    void fontsDeleted(int trashedFiles, int failedFiles);

private:
    // Only declared here. A QList of it may appear in a signature, but the definition must be seen
    // before startDeletion() is defined or called.
    struct DeletionTarget;
    struct DeletionReport;
    void connectSelectionSignals();
    // The selection is kept by string keys and not by row numbers. That lets it survive a new sort
    // order, and a selected font stays selected while a search hides it.
    QString selectionKeyOfRow(int row) const;
    bool recomputeSelectedIds();
    void onHeldRowsChanged();
    void repaintSelection();
    void finishSelectionChange();
    void updateBatchSelectionState();
    // Receives its own list of targets, so the deletion does not depend on row numbers that may
    // shift while it runs. applyDeletionReport() takes the outcome.
    void startDeletion(QList<DeletionTarget> targets);
    void applyDeletionReport(const DeletionReport& report);
    // `action` is a bare pointer with no owner. Pass a string literal, or text that lives at least
    // as long as the call.
    void recordDesignAppUse(int row, int styleIndex, const char* action);

    // --- The Google Fonts catalogue and its downloads (catalog/google/FontCatalogModelGoogle.cpp)
public:
    Q_INVOKABLE void reloadGoogleFonts();
    // Overrides the switch's setter and is invokable as well. No property goes with it, so QML
    // gets no change signal for the switch itself.
    Q_INVOKABLE void setGoogleFontsEnabled(bool enabled) override;
    Q_INVOKABLE void syncGoogleFontsOnline();
    // Returns the same flag as googleFontsEnabled(), which is the override offered through the
    // base class.
    bool isGoogleFontsEnabled() const { return m_googleFontsEnabled; }
    // Returned by value: QList shares its data until one side writes, so the copy is cheap and
    // later changes to the model do not reach it.
    QList<FontItem> googleRowsSnapshot() const;
    Q_INVOKABLE void downloadFontForInspection(int row);
    Q_INVOKABLE void retryDownloadFont(int row, const QString& family = QString());
    Q_INVOKABLE void notifyDownloadFailed(int row, const QString& familyName);
    // Any thread: each posts its work to the model's thread.
    void notifyDownloadStarted(const QString& family);
    void notifyDownloadFinished(const QString& family, bool success);
    // Gives both family and row because the work is posted: by the time it runs, the row number
    // may belong to another font, and the family still tells which one was downloaded.
    void postGoogleFontDownloaded(const QString& family, int row, const QString& localPath,
                                  const QString& style = QString());
    void postGoogleFontDownloadedRow(int row, const QString& localPath);
    Q_INVOKABLE void startBatchGoogleFontsDownload();
    Q_INVOKABLE void cancelBatchGoogleFontsDownload();
    // The specimen provider's download queue reports here (its threads).
    void specimenDownloadStarted(const QString& family) override { notifyDownloadStarted(family); }
    void specimenDownloadFinished(const QString& family, bool success) override;
    void specimenFileDownloaded(const QString& family, int row, const QString& localPath, const QString& style) override;
    // Forwards to the call QML can also make, so a failed download is handled in one place whoever
    // reports it.
    void specimenDownloadFailed(int row, const QString& family) override { notifyDownloadFailed(row, family); }

private:
    void applyGoogleCatalog(QList<FontItem> loaded);
    void refreshViewAfterGoogleChange();
    // Tells whether the present view mixes Google rows with local ones. mergeGoogleRows() does the
    // appending and returns how many it added.
    bool viewMergesGoogleRows() const;
    QList<FontItem> googleViewRows();
    // Takes the same four values as postGoogleFontDownloaded(): that method may be called from any
    // thread, and this is the half that changes the model.
    void applyGoogleFontDownloaded(const QString& family, int row, const QString& localPath, const QString& style);
    void finishInspectionDownload(const QString& family, int row, const QString& localPath);
    // Destroyed first: stops and joins the downloads and checks it runs.
    CatalogGoogle googleCatalog;
    // Starts as true, so Google fonts count as enabled until setGoogleFontsEnabled() says
    // otherwise.
    bool m_googleFontsEnabled = true;  // the switch; read by the loads

    // --- Drops, imports and cloud roots (catalog/import/); hidden and uninstalled system fonts (catalog/systemfonts/)
public:
    // Const, so looking at what was dropped changes nothing in the model. extractZipToFolder() and
    // importFontsToFolder() are the calls that act.
    Q_INVOKABLE QVariantMap classifyDroppedUrls(const QVariantList& urls) const;
    Q_INVOKABLE void extractZipToFolder(const QString& zipPath, const QString& targetDir,
                                        bool registerAsWatched = false);
    // The target folder is not registered as watched unless asked for. The same default holds for
    // extractZipToFolder().
    Q_INVOKABLE void importFontsToFolder(const QStringList& fontPaths, const QString& targetDir,
                                         bool registerAsWatched = false);
    Q_INVOKABLE QString defaultImportLocation() const;
    Q_INVOKABLE QString pickFolder(const QString& title = QString());
    Q_INVOKABLE QString detectCloudPath(const QString& provider) const;
    Q_INVOKABLE QString getCloudProvider(const QString& path) const;
    Q_INVOKABLE QString getCloudProviderName(const QString& path) const;
    Q_INVOKABLE void hideSystemFont(const QString& familyOrPostscript);
    Q_INVOKABLE void unhideSystemFont(const QString& familyOrPostscript);
    Q_INVOKABLE bool isSystemFontHidden(const QString& familyOrPostscript) const;
    Q_INVOKABLE QStringList getHiddenSystemFonts() const;
    Q_INVOKABLE void clearHiddenSystemFonts();
    Q_INVOKABLE QVariantMap checkSystemFontLibraryStatus(int row) const;
    // A call with the row alone asks for no backup, so a caller that wants one must pass true
    // before it names a folder.
    Q_INVOKABLE bool uninstallSystemFont(int row, bool backupFirst = false, const QString& backupFolder = QString());
    void setSystemFontUninstallServices(const SystemFontUninstaller::Services& services);

private:
    void afterHiddenFontsChanged();
    // Carries both `ok` and an error text, so one method ends the successful and the failed
    // extraction.
    void finishPackageExtraction(bool ok, int count, const QString& error, const QString& target,
                                 bool registerAsWatched);
    CatalogSystemFonts systemFonts;

    // --- Filter commands, maker directories, suggestions and classification (catalog/filter/)
public:
    Q_INVOKABLE void clearAllFilters();
    Q_INVOKABLE void clearAllPropertyFilters();
    Q_INVOKABLE void clearFacets();
    // Marked as a slot so that a classifier on another thread can be connected to it. A queued
    // connection copies the list, and Qt has to know its type to do so.
    Q_SLOT void applyClassificationBatch(const QList<Kernova::ClassificationItem>& items);
    Q_INVOKABLE QVariantList getDesignerDirectory();
    Q_INVOKABLE QVariantList getFoundryDirectory();
    Q_INVOKABLE void loadAutocompleteSuggestionsSync();
    // The short default of 8 suits a list under a text field. getFontsByDesigner() and
    // getFontsByFoundry() return fonts and allow 80.
    Q_INVOKABLE QVariantList getFilteredDesignerSuggestions(const QString& prefix, int limit = 8) const;
    Q_INVOKABLE QVariantList getFilteredFoundrySuggestions(const QString& prefix, int limit = 8) const;
    Q_INVOKABLE QVariantList getFontsByDesigner(const QString& designer, int limit = 80) const;
    Q_INVOKABLE QVariantList getFontsByFoundry(const QString& foundry, int limit = 80) const;
    // Designers first, then foundries. Both vectors have the same type, so the compiler does not
    // notice a swap.
    void publishAutocompleteSuggestions(const std::vector<Kernova::AutocompleteEntry>& designers,
                                        const std::vector<Kernova::AutocompleteEntry>& foundries);
    // Returns no result: progress and the end of the run come back through
    // onClassificationStarted(), onClassificationProgress() and onClassificationFinished().
    Q_INVOKABLE void runAiClassification(bool forceAll = false);
    Q_INVOKABLE void stopAiClassification();
    Q_INVOKABLE void refreshUnclassifiedCount();
    Q_INVOKABLE void setManualClassification(const QString& filePath, int newCategory);
    // What the classifier's queued signals do to the run state.
    void onClassificationStarted(int totalUnclassified);
    void onClassificationProgress(int current, int total);
    void onClassificationFinished(int totalProcessed);

private:
    // Clearing and announcing are split: the values can all be cleared before
    // announcePropertyFilters() sends signals, so a listener does not see half of them reset. The
    // bool reports back to the caller.
    bool resetPropertyFilters();
    void announcePropertyFilters();
    // Returns the inputs by value, so a pass over the rows can work from one fixed set even if the
    // filters change meanwhile.
    RowFilterInputs filterInputs() const;
    void startActiveViewBuild(const QString& key, const std::vector<std::string>& paths);
    bool heldRowsNeedReload() const;
    void restoreCachedLibraryRows();
    void setVisibleRowsLocked(HeldRows& lists, ShownRows visible);
    // Put work that needs the usage data into `then` and not after the call, because the load may
    // not have finished when this returns. The continuation is given the model as an argument.
    void loadUsageThen(std::function<void(FontCatalogModel&)> then);
    // Const for the model, yet it changes the rows it is given. The overload below does the same
    // for ShownRows, so keep the two alike.
    void annotateUsage(QList<FontItem>& rows) const;
    void annotateUsage(ShownRows& rows) const;
};

