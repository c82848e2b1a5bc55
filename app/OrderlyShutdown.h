#pragma once

class FontSettingsController;
struct StartupContext;

// Connected to QCoreApplication::aboutToQuit: stops the background writers,
// unloads the session's fonts for a clean session, checkpoints the databases.
void onAboutToQuit(FontSettingsController* settings);

// After the event loop returned with `code`: cancels and joins the start-up
// thread, stops the watchdog, cancels and joins the catalogue model's
// background work, drains the rest of the thread pool for at most 2 s and
// closes the databases. The caller then destroys its objects.
void drainAfterEventLoop(int code, StartupContext& ctx, FontSettingsController* settings);
