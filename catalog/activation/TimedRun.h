#pragma once
// The engine calls of the timed-activation commands, plain code for the
// pool: activate a family's files for a while, extend the limit, or make
// it permanent; and what the engine answered, for the catalogue model to
// apply to its rows on the GUI thread.
#include <QHash>
#include <QString>
#include <QStringList>

#include <cstdint>

class FontActivator;

struct TimedRun {
    QHash<QString, bool> fileStates;  // activation key -> state after the engine call
    QStringList errors;               // the engine's messages, one per refused file
    int64_t expiresAt = 0;            // when the activation ends (0: it does not)
    bool known = true;                // false when the engine holds no timed entry to extend
};

// Activates `files` of `family` for `seconds` in `mode`. The end is the
// engine's (by file, then by family); when the engine keeps none, `now`
// plus the seconds (a session activation has no end).
TimedRun runActivateTimed(FontActivator& engine, const QString& family, const QStringList& files,
                          const QString& mode, uint32_t seconds, int64_t now);
// Adds `seconds` to the timed activation of `files`; the end is the one the
// engine keeps for the first file.
TimedRun runExtendTimed(FontActivator& engine, const QStringList& files, uint32_t seconds);
// Turns the timed activation of `files` into a permanent one.
TimedRun runMakeTimedPermanent(FontActivator& engine, const QStringList& files);
