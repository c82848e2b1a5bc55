// Construction of the catalogue model and the state shared by its facets.
//
// Threading: the model lives on the GUI thread. Background work starts
// through services.runTask, which runs it as part of the model's ModelWork
// (joined by stopBackgroundWork and the destructor), with copies of its
// inputs; results come back through postToModel, guarded by the model's
// pointer and dropped when the generation of CatalogLoads moved on. The
// shown rows are places in the held lists (ShownRows), so a filter or sort
// builds an index list. Lock order: the hydration serialiser, then the row
// store's lock, then the HydrationQueue's; no model notification is emitted
// while the row store's lock is held. The network work of the Google rows
// runs on CatalogGoogle's own pool, which stopBackgroundWork drains.
//
// Where state lives: the parts own theirs, with private fields, and the
// model forwards to them: CatalogRowStore (rows), CatalogCounts (sidebar
// counts), CatalogProgress (loading, ingestion, start-up, classifier),
// CatalogLoads (generations, the view shown, paging), HydrationQueue
// (families in flight), ViewportWarmup (rows on screen, warm-up),
// CatalogViewState (what the user chose to see), ViewCaches (usage, Active
// rows), CatalogOrganisation (store, tags, sidebar lists), CatalogSelection
// (selection), DesktopActions (Trash, file manager, drag image),
// CatalogActivation (engine, batch, pending families), CatalogGoogle (Google
// loading and downloads), CatalogSystemFonts (hidden fonts, uninstalls),
// WatchedFolders (folders), RowDetails (details).
#include "catalog/FontCatalogModel.h"
#include "platform/ProgramSettings.h"
#include "catalog/detailsmodel/RowDetails.h"
#include "catalog/folders/WatchedFolders.h"

#include "catalog/filter/RowBuilder.h"
#include "catalog/filter/RowFilter.h"
#include "catalog/filter/SortOrders.h"
#include "db/FontDatabase.h"
#include "platform/Logger.h"

#include <QSettings>
#include <QThread>

FontCatalogModel::FontCatalogModel(CatalogServices s, QObject* parent)
    : QAbstractListModel(parent), services(std::move(s))
{
    organisation.setStore(services.collections);
    activation.setEngine(services.engine);
    rowStore.setAfterWrite([] {
        releaseFoldedNamesOfUnheldLists();
        releaseFoldedTextsOfUnheldLists();
    });
    folderState = std::make_unique<WatchedFolders>();
    if (services.runTask) {
        modelWork = std::make_unique<ModelWork>(std::move(services.runTask));
        services.runTask = modelWork->runner();
    }
    RowDetails::Hooks detailHooks;
    detailHooks.hydrateRow = [this](int row) { ensureRangeHydrated(row, row); };
    detailHooks.onModelThread = [this] { return QThread::currentThread() == thread(); };
    detailHooks.runTask = services.runTask;
    detailHooks.applicationFonts = services.applicationFonts;
    detailHooks.glyphTables = services.glyphTables;
    detailHooks.builtInAxes = services.builtInAxes;
    details = std::make_unique<RowDetails>(rowStore, std::move(detailHooks));

    Kernova::Platform::ProgramSettings settings;
    m_googleFontsEnabled = settings.value(QStringLiteral("General/EnableGoogleFonts"), true).toBool();
    viewState.setNativeScriptPreviewEnabled(
        settings.value(QStringLiteral("General/ShowAuthenticScriptPreviews"), false).toBool());

    // Seed the sidebar from the stored statistics so that it shows numbers
    // before the first count query ends. Google's count is unknown (-1, shown
    // as no number) until its catalogue is loaded.
    const Kernova::CatalogStats stats = services.database->getCachedCatalogStats();
    sidebarCounts.seed(stats);

    sidebarCounts.setGoogle(m_googleFontsEnabled ? -1 : 0);
    systemFonts.load();

    connectActivationTimers();
    refreshHydrationInputs();
    connectOrganisationSignals();
    connectSelectionSignals();
    // Rows replaced other than by a load: the next load starts over too.
    const auto forgetLoadedView = [this] { loads.rowsReplacedOutsideALoad(); };
    connect(this, &QAbstractItemModel::modelReset, this, forgetLoadedView);
    connect(this, &QAbstractItemModel::layoutChanged, this, forgetLoadedView);
    // The rows a view may be building a card for (see resetShownRows).
    connect(this, &QAbstractItemModel::modelReset, this, [this] { rowsToldSinceReset = rowCount(); });
    connect(this, &QAbstractItemModel::rowsInserted, this,
            [this] { rowsToldSinceReset = std::max(rowsToldSinceReset, rowCount()); });
}

// Stops and joins the background work (see stopBackgroundWork).
FontCatalogModel::~FontCatalogModel()
{
    stopBackgroundWork();
}

// Cancels the model's background work (loads, hydration, folder scans,
// activation batches, Google downloads, the automatic tagger) and waits
// until none of it runs, so the databases and engines it uses can close.
// Work started afterwards is dropped. GUI thread.
void FontCatalogModel::stopBackgroundWork()
{
    // Loads see a new generation and stop early; scans and batches see
    // their flags; the results of all of them find the model gone or the
    // generation moved on and are dropped.
    loads.advanceGeneration();
    folderState->cancelRuns();
    activation.batch().cancel();
    googleCatalog.stop();
    if (modelWork)
        modelWork->cancelAndJoin();
}
