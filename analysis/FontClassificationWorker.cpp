/*
 * Runs one classification pass on a low-priority thread: it loads the network, asks the database
 * which fonts need a class, gathers evidence font by font, decides a family at once, then stores
 * and announces the results in batches. Other threads steer it through atomic flags that start()
 * sets before the thread begins; run() tests m_stop between fonts and never clears it, so a stop
 * requested early is not lost. A batch is signalled only after the database has taken it.
 */
#include "analysis/FontClassificationWorker.h"

#include "analysis/ClassificationPass.h"
#include "analysis/FontClassifier.h"
#include "analysis/ModelResources.h"
#include "db/FontDatabase.h"
#include "fontfile/FontPropertyExtractor.h"
#include "platform/Logger.h"
#include "platform/ThreadPriority.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <string>
#include <vector>

namespace Kernova {
namespace {

// The pauses keep the pass in the background at the price of a longest possible speed: 300 fonts
// sleep at least 300 × 2 + 10 × 35 = 950 ms on top of their work.
constexpr int kNetworkThreads = 2;
constexpr unsigned long kPauseAfterFontMs = 2;
constexpr unsigned long kPauseAfterBatchMs = 35;

}  // namespace

FontClassificationWorker::FontClassificationWorker(FontDatabase& database, QObject* parent)
    : QThread(parent), m_database(database)
{
}

FontClassificationWorker::~FontClassificationWorker()
{
    // A QThread must not be destroyed while it runs, so this wait has no limit, unlike the one in
    // stop().
    m_stop = true;
    wait();
}

void FontClassificationWorker::start(bool forceAll)
{
    // The lock keeps two callers from both passing the check below. m_forceAll is set before that
    // check, so a pass that has not selected its fonts yet still picks it up. m_running is raised
    // here rather than only in run(), so isWorking() is true as soon as this returns.
    QMutexLocker lock(&m_startLock);
    m_forceAll = forceAll;
    if (m_running.load() || isRunning())
        return;
    m_stop = false;
    m_running = true;
    QThread::start(QThread::LowestPriority);
}

void FontClassificationWorker::requestStop()
{
    m_stop = true;
}

void FontClassificationWorker::stop()
{
    m_stop = true;
    // After a timeout m_stop stays set and the thread goes on until it sees it. The message spells
    // out the value of kStopWaitMs and has to change with it.
    if (isRunning() && !wait(kStopWaitMs))
        logWarn("FontClassificationWorker: The pass did not end within 3000 ms; it ends after its current font.");
}

void FontClassificationWorker::run()
{
    m_running = true;
    Platform::setCurrentThreadPriority(Platform::ThreadPriority::Lowest);

    FT_Library library = nullptr;
    // A failure does not end the pass; the null handle marks it, and both exits skip
    // FT_Done_FreeType for it.
    if (FT_Init_FreeType(&library) != 0) {
        library = nullptr;
        logError("FontClassificationWorker: Failed to initialize FreeType library for inference.");
    }
    const auto classifier = FontClassifier::create();
    const bool networkLoaded = loadClassificationNetwork(*classifier, kNetworkThreads);
    if (networkLoaded)
        m_modelLoaded = true;

    std::vector<ClassificationCandidate> selected;
    // A stop during loading skips the query and leaves the list empty; the branch below then ends
    // the pass without reporting a read error.
    const bool catalogueRead =
        !m_stop && m_database.getFontsNeedingClassification(kClassifierVersion, m_forceAll.load(), selected);

    if (selected.empty()) {
        if (library)
            FT_Done_FreeType(library);
        if (catalogueRead) {
            logInfo("FontClassificationWorker: All fonts are already classified with authoritative Visual AI.");
        } else if (!m_stop) {
            // A failed read is not an empty library.
            logError("FontClassificationWorker: The catalogue could not be read; nothing was classified.");
        }
        m_running = false;
        emit classificationFinished(0);
        return;
    }

    const int total = int(selected.size());
    logInfo("FontClassificationWorker: Starting Visual AI CNN classification for " + std::to_string(total)
            + " fonts...");
    emit classificationStarted(total);

    std::vector<ClassificationUpdate> updates;
    QList<ClassificationItem> items;
    updates.reserve(50);
    items.reserve(50);
    int processed = 0;
    // Stores the batch and hands it to the catalogue only when it was stored.
    const auto flush = [&] {
        const bool stored = m_database.updateFontClassificationBatch(updates);
        if (stored) {
            emit classificationBatchReady(items);
            emit classificationProgress(processed, total);
        } else {
            logError("FontClassificationWorker: A batch of " + std::to_string(updates.size())
                     + " classifications could not be stored; they stay unclassified.");
        }
        // Cleared after a refused write too, so the same fonts are not sent again in this pass and
        // the two lists stay in step.
        updates.clear();
        items.clear();
    };

    std::vector<uint8_t> sheet;
    // A family is decided whole (its styles share a class), then stored in
    // batches; the candidates come family by family.
    std::vector<ClassificationEvidence> family;
    std::size_t next = 0;
    while (next < selected.size() && !m_stop) {
        std::size_t end = next;
        family.clear();
        // Groups neighbours only, so rows of one family must be adjacent. For families A, A, B the
        // first round covers indices 0 and 1 and leaves end at 2, where the next round starts.
        while (end < selected.size() && selected[end].familyName == selected[next].familyName && !m_stop) {
            const ClassificationCandidate& row = selected[end];
            family.push_back(gatherClassificationEvidence(library, networkLoaded ? classifier.get() : nullptr,
                                                          {row.filePath, row.familyName, row.primaryScript},
                                                          sheet));
            ++end;
            QThread::msleep(kPauseAfterFontMs);
        }
        // A stop that arrives after the last style of a family leaves end on another family or at
        // the list's end, so that family is still decided and stored.
        const bool cutShort = end < selected.size() && selected[end].familyName == selected[next].familyName;
        if (cutShort)
            break;  // stopped: the family is decided whole by the next pass
        // Decision i belongs to row next + i, so the decisions must keep the order of the
        // evidence.
        const std::vector<ClassificationDecision> decisions = decideFamilyClassification(family);
        for (std::size_t i = 0; i < decisions.size(); ++i) {
            const ClassificationDecision& d = decisions[i];
            const std::string& path = selected[next + i].filePath;
            ClassificationUpdate update;
            update.filePath = path;
            update.classification = d.classification;
            update.propWeight = d.propWeight;
            update.propWidth = d.propWidth;
            update.propXHeight = d.propXHeight;
            update.propContrast = d.propContrast;
            update.propCase = d.propCase;
            update.isMonospace = d.isMonospace;
            update.categoryConf = d.categoryConf;
            update.categorySource = d.categorySource;
            update.classifierVersion = kClassifierVersion;
            updates.push_back(update);
            items.append(ClassificationItem{QString::fromStdString(path), d.classification, d.propWeight,
                                            d.propWidth, d.propXHeight, d.propContrast, d.propCase, d.isMonospace,
                                            d.categoryConf});
            ++processed;
            // A batch may split a family: with 40 styles and empty lists, 30 are stored here and
            // 10 wait for the next flush. They still agree, because the whole family was decided
            // beforehand.
            if (items.size() >= kBatchSize) {
                flush();
                QThread::msleep(kPauseAfterBatchMs);
            }
        }
        next = end;
    }
    if (!items.isEmpty())
        flush();

    if (library)
        FT_Done_FreeType(library);
    logInfo("FontClassificationWorker: Finished processing " + std::to_string(processed) + " / "
            + std::to_string(total) + " fonts.");
    // A stopped pass skips the checkpoint, so a thread waiting for its end does not wait for that
    // as well.
    if (!m_stop)
        m_database.checkpointWal(true);
    emit classificationFinished(processed);
    m_running = false;
}

}  // namespace Kernova
