#pragma once

#include <QMap>
#include <QStringList>
#include <QUrl>
#include <cstddef>
#include <string>
#include <vector>

class FontCatalogModel;
namespace Kernova {
class FontDatabase;
}
class QObject;
class QQmlComponent;
struct StartupContext;

// The staged start-up: stage 1 opens the databases and the library state on
// a worker thread, stage 2 restores the last session's active fonts, stage 3
// compiles the workspace document asynchronously and loads the catalogue,
// and the reveal swaps the splash for the workspace. Every step reports its
// progress to the catalogue model. All steps run on the GUI thread except
// runStage1Worker; each one-shot step does nothing when called again.

void startStage1(StartupContext* ctx);
void onStage1Completed(StartupContext* ctx, const QMap<QString, QStringList>& fontTagMap);
void startStage2(StartupContext* ctx);
void onStage2RestoreFinished(StartupContext* ctx);
void continueToStage3(StartupContext* ctx);
void startStage3(StartupContext* ctx);
void onWorkspaceComponentStatus(StartupContext* ctx, QQmlComponent* component);
void setupRootWindow(StartupContext* ctx, QObject* root, const QUrl& url);
void onInitialLoadCompleted(StartupContext* ctx);
// Each frame the workspace window swaps until the workspace is revealed:
// the first one after the catalogue load reveals it.
void onFrameSwapped(StartupContext* ctx);
void revealWorkspace(StartupContext* ctx);
void fadeOutSplash(StartupContext* ctx);
void presentMainWindow(StartupContext* ctx);
void broadcastDeferredFontChange();
void startHostServicesStaggered(StartupContext* ctx);

// The app-config key set to "1" while a first start's scan runs and to "0"
// once it has stored every font.
inline constexpr const char* kFirstScanPendingKey = "first_font_scan_pending";

// Whether this start scans the installed fonts first: the catalogue is
// empty, or the scan of an earlier first start did not finish.
bool firstScanNeeded(Kernova::FontDatabase& db);

// The first start's scan, stored part by part: the workspace, once ready,
// opens on the fonts stored so far instead of waiting for the whole scan.
// onSystemDiscoveryPartStored is the system discovery's part callback (on
// the discovery's thread); the others run on the GUI thread.
void onSystemDiscoveryPartStored(StartupContext* ctx, std::size_t stored, bool finished);
void onFirstScanPartStored(StartupContext* ctx, std::size_t stored);
void onWorkspaceWaitsForFirstScan(StartupContext* ctx);
void showFirstScanSoFar(StartupContext* ctx);

// The directory watcher's change callback (runs on the watcher's thread).
void onDirectoryWatcherChanges(FontCatalogModel* model, const std::vector<std::string>& added,
                               const std::vector<std::string>& removed);

// The restore progress (value, text) for current of total restored fonts.
int restoreProgressValue(int current, int total);

// Ends start-up with the error dialog and the exit code -1.
void failStartup(StartupContext* ctx);
// Same, with the dialog's text.
void failStartup(StartupContext* ctx, const QString& text);
