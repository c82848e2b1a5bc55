// Start-up progress and the ingestion state.
#include "catalog/FontCatalogModel.h"
#include "catalog/model/CatalogNotices.h"

#include "render/SpecimenWarmupWorker.h"

void FontCatalogModel::setStartupProgress(int value, const QString& text)
{
    if (value != m_startupProgress) {
        m_startupProgress = value;
        emit startupProgressChanged();
    }
    if (text != m_startupStatusText) {
        m_startupStatusText = text;
        emit startupStatusTextChanged();
    }
}

void FontCatalogModel::markStartupComplete()
{
    if (m_isStartupComplete)
        return;
    m_isStartupComplete = true;
    emit isStartupCompleteChanged();
    if (!activation.expiryTimer().isActive())
        activation.expiryTimer().start();
}

void FontCatalogModel::setWarmupWorker(Kernova::SpecimenWarmupWorker* worker)
{
    warmupWorker = worker;
    if (!worker)
        return;
    connect(worker, &Kernova::SpecimenWarmupWorker::warmupProgress, this,
            [this](int current, int total) { onWarmupProgress(current, total); });
    // The worker reports the end without a total; the last total it
    // reported stands for it.
    connect(worker, &Kernova::SpecimenWarmupWorker::warmupFinished, this,
            [this] { onWarmupFinished(m_ingestionTotal); });
}

void FontCatalogModel::onWarmupProgress(int current, int total)
{
    if (!m_isIngesting || m_ingestionStage != 2)
        return;
    m_ingestionCurrent = current;
    m_ingestionTotal = total;
    const int percent = total <= 0 ? 0 : static_cast<int>(static_cast<int64_t>(current) * 100 / total);
    m_ingestionStatusText = QStringLiteral("Caching previews: %1 / %2 (%3%)").arg(current).arg(total).arg(percent);
    emit ingestionChanged();
}

void FontCatalogModel::onWarmupFinished(int total)
{
    if (!m_isIngesting || m_ingestionStage != 2)
        return;
    m_ingestionCurrent = total;
    m_ingestionTotal = total;
    m_ingestionStatusText = Kernova::syncedFontsText(total);
    emit ingestionChanged();
    QTimer::singleShot(3000, this, [this] {
        m_isIngesting = false;
        m_ingestionStage = 0;
        m_ingestionStatusText.clear();
        emit ingestionChanged();
    });
}
