/*
 * Carries out one timed command file by file and packs the outcome into a TimedRun. Activation
 * takes the states from the success of its calls and then looks up the end; the other two commands
 * ask the engine for each file's state after changing it. No row is touched here.
 */
#include "catalog/activation/TimedRun.h"

#include "activation/FontActivator.h"
#include "catalog/activation/ActivationSupport.h"

using namespace Kernova::CatalogActivation;

TimedRun runActivateTimed(FontActivator& engine, const QString& family, const QStringList& files,
                          const QString& mode, uint32_t seconds, int64_t now)
{
    TimedRun run;
    // One start for the whole family: on a busy machine its files would
    // otherwise get ends a second apart and expire in two steps.
    const int64_t started = engine.nowSeconds();
    for (const QString& f : files) {
        std::string error;
        if (engine.activateFontTimed(utf8(f), utf8(family), utf8(mode), seconds, error, started))
            run.fileStates.insert(activationKey(f), true);
        else
            run.errors << QString::fromStdString(error);
    }
    TimedActivation entry;
    for (const QString& f : files) {
        // An entry without an end does not stop the search, since a later file may have one.
        if (engine.getTimedActivation(utf8(f), entry) && entry.expiresAt != 0) {
            run.expiresAt = entry.expiresAt;
            break;
        }
    }
    if (run.expiresAt == 0 && engine.getTimedActivationByFamily(utf8(family), entry))
        run.expiresAt = entry.expiresAt;
    // Last resort when both lookups gave no end: now 1000 and 3600 seconds make 4600. Zero seconds
    // or session mode keep 0.
    if (run.expiresAt == 0 && seconds != 0 && mode != QLatin1String("session"))
        run.expiresAt = now + seconds;
    return run;
}

TimedRun runExtendTimed(FontActivator& engine, const QStringList& files, uint32_t seconds)
{
    TimedRun run;
    for (const QString& f : files)
        engine.extendTimedActivation(utf8(f), seconds);
    TimedActivation entry;
    // The first file alone decides whether there is an entry, and the states are read only when
    // there is.
    if (files.isEmpty() || !engine.getTimedActivation(utf8(files.first()), entry)) {
        run.known = false;
        return run;
    }
    for (const QString& f : files)
        run.fileStates.insert(activationKey(f), engine.isFontActive(utf8(f)));
    run.expiresAt = entry.expiresAt;
    return run;
}

TimedRun runMakeTimedPermanent(FontActivator& engine, const QStringList& files)
{
    TimedRun run;
    for (const QString& f : files) {
        engine.makeTimedActivationPermanent(utf8(f));
        run.fileStates.insert(activationKey(f), engine.isFontActive(utf8(f)));
    }
    // The end was never set, so it keeps its default of 0.
    return run;
}
