#pragma once

#include <QPointer>
#include <QQuickWindow>
#include <QRect>
#include <QString>
#include <QUrl>
#include <QWindow>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>

class FontCatalogModel;
class FontActivatorController;
class FontMatcherController;
class FontSettingsController;
class HostConnectorController;
class FramelessShadowFilter;
class QQmlApplicationEngine;
class QQmlComponent;

// The state that main shares with the staged start-up and the root-window
// set-up. It lives in main until the event loop has returned.
struct StartupContext {
    bool liveMode = false;
    bool startHidden = false;
    FontCatalogModel* catalogModel = nullptr;
    QQmlApplicationEngine* mainEngine = nullptr;
    QUrl mainDocumentUrl;
    QPointer<QWindow> splashWindow;
    QPointer<QQuickWindow> mainWindow;
    bool rootWindowReady = false;
    FramelessShadowFilter* shadowFilter = nullptr;
    FontActivatorController* activatorController = nullptr;
    FontMatcherController* matcherController = nullptr;
    FontSettingsController* settingsController = nullptr;
    HostConnectorController* hostConnectorController = nullptr;
    std::thread stage1Thread;
    std::shared_ptr<std::atomic<bool>> cancelFlag = std::make_shared<std::atomic<bool>>(false);

    // The workspace root object created by stage 3 (owned here, deleted by
    // the shut-down before the main engine).
    QPointer<QObject> workspaceRoot;
    // Geometry for the next workspace window (null at start; the replaced
    // window's after a live reload).
    QRect savedGeometry;

    // One-shot steps; GUI thread only.
    bool stage1Started = false;
    bool stage2Started = false;
    bool stage3Started = false;
    bool workspaceRevealed = false;
    // The workspace window has drawn a frame; the initial catalogue load has ended.
    bool firstFrameSwapped = false;
    bool initialLoadCompleted = false;
    QMetaObject::Connection frameSwappedConnection;
    // The workspace document, compiling in the background from stage 1 on.
    QPointer<QQmlComponent> workspaceComponent;
    // The first start's scan loaded the catalogue before the workspace existed.
    bool catalogueLoadedEarly = false;
    // The first start's scan: running (any thread), the records it has
    // stored so far, the workspace waiting for it, and the workspace shown on
    // what was stored before the scan ended.
    std::atomic<bool> firstScanRunning{false};
    std::size_t firstScanStored = 0;
    bool workspaceWaitsForFirstScan = false;
    bool firstScanShownEarly = false;

    // Frees the splash window and its engine once the splash has gone, so its
    // animation does not run for the rest of the session.
    std::function<void()> releaseSplash;

    // Shows the start-up error dialog; tests replace it.
    std::function<void(const QString& text)> showStartupError;

    // What the database asked to tell the user once the window is up.
    QString databaseNotice;
};
