// Classification control: the classifier's run state as the views show it,
// and reclassifying one font file by hand.
#include "catalog/FontCatalogModel.h"

#include "analysis/BackgroundJobQueue.h"
#include "analysis/FontClassificationWorker.h"
#include "catalog/filter/ClassificationBatch.h"
#include "catalog/filter/RowBuilder.h"
#include "db/FontDatabase.h"
#include "platform/Logger.h"

#include <QReadLocker>
#include <QWriteLocker>

// Stores the worker and wires its signals, and those of the job queue, to the model. The queue
// must already be in the services, because it is looked up only here. Call it once per worker:
// connections add up, and a second call would run each slot twice per signal.
void FontCatalogModel::setClassificationWorker(Kernova::FontClassificationWorker* worker)
{
    classificationWorker = worker;
    // A null worker is stored too, which makes the methods that use it fall back to false or do
    // nothing.
    if (!worker)
        return;
    // Queued, so the slot runs in the model's thread from its event loop, whichever thread the
    // worker emits from.
    connect(worker, &Kernova::FontClassificationWorker::classificationBatchReady, this,
            &FontCatalogModel::applyClassificationBatch, Qt::QueuedConnection);
    connect(worker, &Kernova::FontClassificationWorker::classificationStarted, this,
            &FontCatalogModel::onClassificationStarted, Qt::QueuedConnection);
    connect(worker, &Kernova::FontClassificationWorker::classificationProgress, this,
            &FontCatalogModel::onClassificationProgress, Qt::QueuedConnection);
    connect(worker, &Kernova::FontClassificationWorker::classificationFinished, this,
            &FontCatalogModel::onClassificationFinished, Qt::QueuedConnection);
    Kernova::BackgroundJobQueue* queue = services.jobQueue;
    if (!queue)
        return;
    // Signal to signal: the model keeps no copy of the count or the state, and its getters ask the
    // queue each time.
    connect(queue, &Kernova::BackgroundJobQueue::unclassifiedCountChanged, this,
            &FontCatalogModel::unclassifiedCountChanged);
    connect(queue, &Kernova::BackgroundJobQueue::smartHybridStateChanged, this,
            &FontCatalogModel::smartHybridActiveChanged);
}

bool FontCatalogModel::isAiModelLoaded() const
{
    return classificationWorker && classificationWorker->isModelLoaded();
}

int FontCatalogModel::unclassifiedCount() const
{
    return services.jobQueue ? services.jobQueue->unclassifiedCount() : 0;
}

bool FontCatalogModel::isSmartHybridActive() const
{
    return services.jobQueue && services.jobQueue->isSmartHybridActive();
}

// Like the two handlers after it, updates the progress state before emitting, so that whoever
// reads it on the signal sees the new values.
void FontCatalogModel::onClassificationStarted(int totalUnclassified)
{
    progress.classificationStarted(totalUnclassified);
    emit aiClassificationChanged();
}

void FontCatalogModel::onClassificationProgress(int current, int total)
{
    progress.classificationProgress(current, total);
    emit aiClassificationChanged();
}

void FontCatalogModel::onClassificationFinished(int totalProcessed)
{
    progress.classificationFinished(totalProcessed);
    emit aiClassificationChanged();
    // A finished pass can change how many fonts lack a class and how many each category holds, so
    // both are refreshed as well.
    emit unclassifiedCountChanged();
    updateCategoryCounts(true);
}

// Starting goes through the job queue, whereas stopping addresses the worker directly. Without a
// queue the call does nothing.
void FontCatalogModel::runAiClassification(bool forceAll)
{
    if (services.jobQueue)
        services.jobQueue->runAiClassification(forceAll);
}

void FontCatalogModel::stopAiClassification()
{
    // Asks the pass to end after its current font; the GUI thread never waits.
    if (classificationWorker)
        classificationWorker->requestStop();
}

void FontCatalogModel::refreshUnclassifiedCount()
{
    if (services.jobQueue)
        services.jobQueue->refreshUnclassifiedCount();
}

// Changes the held rows first, so views update at once, and hands the database write to a task.
// Categories outside 0 to 8 and empty paths are ignored.
void FontCatalogModel::setManualClassification(const QString& filePath, int newCategory)
{
    if (filePath.isEmpty() || newCategory < 0 || newCategory > 8)
        return;
    // These values are saved as they stand when no held row owns the file; otherwise the row's own
    // values replace them, because the update writes class and properties together.
    int weight = 1;
    int width = 1;
    int xHeight = 1;
    int contrast = 1;
    int caseClass = 0;
    bool monospace = newCategory == 5;
    int familyId = -1;
    const QString name = classificationName(newCategory);
    // A row stands for a family, so the file may be the row's own or that of one of its styles,
    // under either path.
    const auto owns = [&](const FontItem& row) {
        if (row.filePath == filePath || row.localPath == filePath)
            return true;
        return std::any_of(row.styles.cbegin(), row.styles.cend(),
                           [&](const FontStyleItem& s) { return s.filePath == filePath || s.localPath == filePath; });
    };
    const auto classify = [&](FontItem& row) {
        row.classification = static_cast<uint8_t>(newCategory);
        row.category = internString(name);
        // The flag is set but not cleared: a monospaced row moved to class 1 keeps it, is saved
        // with it, and still matches a filter for class 5.
        if (newCategory == 5)
            row.isMonospace = true;
    };
    // Stays -1 when the family is not among the visible rows, and then no change is signalled.
    int visibleRow = -1;
    {
        // The write access lasts to the end of this block, so it is released before the task is
        // started and the signal emitted.
        auto lists = rowStore.write();
        for (FontItem& row : lists->allRows) {
            if (!owns(row))
                continue;
            classify(row);
            weight = row.propWeight;
            width = row.propWidth;
            xHeight = row.propXHeight;
            contrast = row.propContrast;
            caseClass = row.propCase;
            // Read after classify, so a change to class 5 is already included.
            monospace = row.isMonospace;
            familyId = row.familyId;
            break;
        }
        // The visible list holds its own copy of the row, found by family rather than by path.
        // Without a family id of 0 or more it is left alone.
        if (familyId >= 0) {
            for (int i = 0; i < lists->rows.size(); ++i) {
                if (lists->rows.at(i).familyId == familyId) {
                    classify(lists->rows[i]);
                    visibleRow = i;
                    break;
                }
            }
        }
    }
    if (services.database && services.runTask) {
        Kernova::FontDatabase* db = services.database;
        const std::string path = filePath.toStdString();
        // Captures by value because the task may outlive this call; the database object must stay
        // alive until it has run.
        services.runTask([db, path, newCategory, weight, width, xHeight, contrast, caseClass, monospace] {
            if (!db->updateFontClassificationAndProperties(path, newCategory, weight, width, xHeight, contrast,
                                                           caseClass, monospace, 1.0f, 1))
                logError("The chosen classification of " + path + " was not saved; it shows until the next start.");
        });
    }
    // Names just the roles that classify can alter, so views need not reread the rest of the row.
    if (visibleRow >= 0)
        emit dataChanged(index(visibleRow), index(visibleRow),
                         {ClassificationRole, ClassificationNameRole, CategoryRole, IsMonospaceRole});
}
