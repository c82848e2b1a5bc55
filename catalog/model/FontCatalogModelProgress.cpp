// Start-up progress and the ingestion state.
#include "catalog/FontCatalogModel.h"

#include "render/SpecimenWarmupWorker.h"

// Startup and ingestion values are kept in the shared progress object, whose update calls return
// whether anything is to be announced, so signals here follow a true result. Warmup worker signals
// feed the same ingestion state, which is cleared shortly after the warmup ends.
void FontCatalogModel::setStartupProgress(int value, const QString& text)
{
    if (progress.setStartupProgress(value))
        emit startupProgressChanged();
    if (progress.setStartupStatusText(text))
        emit startupStatusTextChanged();
}

void FontCatalogModel::markStartupComplete()
{
    if (!progress.completeStartup())
        return;
    emit isStartupCompleteChanged();
    // Calling start() on a running QTimer restarts its interval, so an active timer is left to run
    // on.
    if (!activation.expiryTimer().isActive())
        activation.expiryTimer().start();
}

void FontCatalogModel::setWarmupWorker(Kernova::SpecimenWarmupWorker* worker)
{
    viewport.setWorker(worker);
    // A null worker still reaches the viewport; only the connections are skipped.
    if (!worker)
        return;
    connect(worker, &Kernova::SpecimenWarmupWorker::warmupProgress, this,
            [this](int current, int total) { onWarmupProgress(current, total); });
    // The worker reports the end without a total; the last total it
    // reported stands for it.
    connect(worker, &Kernova::SpecimenWarmupWorker::warmupFinished, this,
            [this] { onWarmupFinished(progress.ingestionTotal()); });
}

void FontCatalogModel::onWarmupProgress(int current, int total)
{
    if (progress.cachingProgress(current, total))
        emit ingestionChanged();
}

void FontCatalogModel::onWarmupFinished(int total)
{
    if (!progress.cachingFinished(total))
        return;
    emit ingestionChanged();
    // With this as context, the delayed clear is dropped if the model is destroyed within the
    // three seconds.
    QTimer::singleShot(3000, this, [this] {
        progress.clearIngestion();
        emit ingestionChanged();
    });
}
