#include "app/ControllerServices.h"
#include "app/OrderlyShutdown.h"

#include "analysis/BackgroundJobQueue.h"
#include "app/EngineLinks.h"
#include "app/StartupContext.h"
#include "catalog/FontCatalogModel.h"
#include "library/DirectoryWatcher.h"
#include "platform/HangWatchdog.h"
#include "platform/Logger.h"
#include "render/SpecimenDatabase.h"
#include "settings/FontSettingsController.h"

#include <QThreadPool>

void onAboutToQuit(FontSettingsController* settings)
{
    logInfo("QGuiApplication::aboutToQuit: Stopping background workers gracefully...");
    Kernova::BackgroundJobQueue::instance()->stopAll();
    ControllerServices::folderWatcher().stopAll();
    if (settings && settings->deactivateOnExit()) {
        logInfo("Activation Policy: Unloading active fonts from Windows session on application exit (Clean "
                "Session)...");
        EngineLinks::unloadAllSessionFonts();
    }
    (void)SpecimenDatabase::instance().checkpoint(true);  // logged; the next start replays the log
    EngineLinks::checkpointFontDatabase(true);
}

void drainAfterEventLoop(int code, StartupContext& ctx, FontSettingsController* settings)
{
    logInfo("app.exec() returned: " + std::to_string(code));
    ctx.cancelFlag->store(true);
    if (ctx.stage1Thread.joinable())
        ctx.stage1Thread.join();
    if (settings && settings->autoClearGoogleCacheOnExit()) {
        logInfo("Auto-clearing Google Fonts cache on application exit as requested by user settings...");
        settings->clearGoogleFontsCache();
    }
    HangWatchdog::getInstance().stop();
    Kernova::BackgroundJobQueue::instance()->stopAll();
    ControllerServices::folderWatcher().stopAll();
    // The catalogue's tasks read and write the databases: they are cancelled
    // and joined (not just given time) before the databases close.
    if (ctx.catalogModel)
        ctx.catalogModel->stopBackgroundWork();
    if (!QThreadPool::globalInstance()->waitForDone(2000))
        logWarn("Main: Background tasks still running after 2 s; closing the databases anyway.");
    // Library maintenance (a vacuum, snapshot, move or cache clear) finishes
    // before the databases close: stopping one halfway is what could harm them.
    if (settings)
        settings->waitForMaintenance();
    SpecimenDatabase::instance().shutdown();
    EngineLinks::closeFontDatabase();
}
