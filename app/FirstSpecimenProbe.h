#pragma once

class QQuickWindow;

// Notes in the log ("Main: N card specimens on screen.") each frame of
// `window` that shows more or fewer specimen pictures than the last noted: the
// frame swapped after a synchronisation that counted the loaded pictures of
// the specimen provider inside the visible part of the window. Start-up
// measurements read these lines (the provider's answer alone does not tell
// when its picture reached the screen). Watches for the first ten seconds.
void watchForFirstSpecimen(QQuickWindow* window);
