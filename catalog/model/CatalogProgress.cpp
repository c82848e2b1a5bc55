/*
 * Steps the display state of a folder's ingestion and of a classifier run, setting counts and
 * status text together. An ingestion runs beginScan, indexed, beginCaching, then the warm-up's
 * reports, which count only while it is in stage 2. cachingFinished leaves it on display until
 * clearIngestion, abandonIngestion or stopIngesting. The classifier has its own fields, so neither
 * run disturbs the other.
 */
#include "catalog/model/CatalogProgress.h"

#include "catalog/model/CatalogNotices.h"
#include "platform/Wording.h"

void CatalogProgress::beginScan(const QString& folderName)
{
    m_ingesting = true;
    m_ingestionStage = 1;
    m_ingestionCurrent = 0;
    m_ingestionTotal = 0;
    m_ingestionStatusText = QStringLiteral("Scanning fonts in %1...").arg(folderName);
}

void CatalogProgress::indexed(int done, int total, const QString& fileName)
{
    m_ingestionCurrent = done;
    m_ingestionTotal = total;
    // The file name goes in last, so a "%1" in it cannot swallow a later value.
    m_ingestionStatusText = QStringLiteral("Indexing fonts: %1 / %2 (%3)").arg(done).arg(total).arg(fileName);
}

void CatalogProgress::beginCaching(int fontCount)
{
    // m_ingesting is not set here: if a load has stopped the display since beginScan, the
    // warm-up's reports are refused.
    m_ingestionStage = 2;
    m_ingestionCurrent = 0;
    m_ingestionTotal = fontCount;
    m_ingestionStatusText = QStringLiteral("Found %1. Warming preview cache...")
                                .arg(Kernova::Platform::counted(fontCount, QStringLiteral("font")));
}

bool CatalogProgress::cachingProgress(int current, int total)
{
    if (!inCachingStage())
        return false;
    m_ingestionCurrent = current;
    m_ingestionTotal = total;
    // The fraction is cut, not rounded: 2 of 3 gives 66.
    const int percent = total <= 0 ? 0 : static_cast<int>(static_cast<int64_t>(current) * 100 / total);
    m_ingestionStatusText = QStringLiteral("Caching previews: %1 / %2 (%3%)").arg(current).arg(total).arg(percent);
    return true;
}

bool CatalogProgress::cachingFinished(int total)
{
    if (!inCachingStage())
        return false;
    m_ingestionCurrent = total;
    m_ingestionTotal = total;
    m_ingestionStatusText = Kernova::syncedFontsText(total);
    return true;
}

void CatalogProgress::abandonIngestion()
{
    // Counts and words stay; stage 0 alone also refuses late warm-up reports.
    m_ingesting = false;
    m_ingestionStage = 0;
}

void CatalogProgress::clearIngestion()
{
    abandonIngestion();
    m_ingestionStatusText.clear();
}

void CatalogProgress::classificationStarted(int unclassified)
{
    m_classifying = true;
    m_classificationCurrent = 0;
    m_classificationTotal = unclassified;
    m_classificationStatusText = Kernova::classificationStartedText(unclassified);
}

void CatalogProgress::classificationProgress(int current, int total)
{
    // Set again, so a report shows the run even without classificationStarted.
    m_classifying = true;
    m_classificationCurrent = current;
    m_classificationTotal = total;
    m_classificationStatusText = Kernova::classificationProgressText(current, total);
}

void CatalogProgress::classificationFinished(int analysed)
{
    m_classifying = false;
    m_classificationStatusText = Kernova::classificationFinishedText(analysed);
}
