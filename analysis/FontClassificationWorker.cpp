#include "analysis/FontClassificationWorker.h"

#include "analysis/ClassificationDecision.h"
#include "analysis/ClassificationSheet.h"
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

constexpr int kNetworkThreads = 2;
constexpr unsigned long kPauseAfterFontMs = 2;
constexpr unsigned long kPauseAfterBatchMs = 35;

bool readResource(const QString& name, QByteArray& bytes)
{
    QFile file(name);
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return false;
    bytes = file.readAll();
    return true;
}

// Loads the network from the program's resources, else from the Models
// folders beside the program. False when neither gives a usable network.
bool loadNetwork(FontClassifier& classifier)
{
    initModelResources();
    QByteArray param, weights;
    if (readResource(QStringLiteral(":/Models/font_classifier.param"), param)
        && readResource(QStringLiteral(":/Models/font_classifier.bin"), weights)
        && classifier.loadFromMemory(std::string_view(param.constData(), std::size_t(param.size())),
                                     std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(weights.constData()),
                                                              std::size_t(weights.size())),
                                     kNetworkThreads)) {
        logInfo("FontClassificationWorker: Visual AI CNN model loaded successfully from embedded binary resource "
                "(:/Models).");
        return true;
    }
    const QString base = QCoreApplication::applicationDirPath();
    for (const QString& folder : {base + QStringLiteral("/Models"), base + QStringLiteral("/Models/8class"),
                                  base + QStringLiteral("/../Models")}) {
        const QString paramPath = folder + QStringLiteral("/font_classifier.param");
        const QString binPath = folder + QStringLiteral("/font_classifier.bin");
        if (!QFileInfo::exists(paramPath) || !QFileInfo::exists(binPath))
            continue;
        if (classifier.loadFromFile(paramPath.toStdString(), binPath.toStdString(), kNetworkThreads)) {
            logInfo("FontClassificationWorker: Visual AI CNN model loaded successfully from disk: "
                    + paramPath.toStdString());
            return true;
        }
        logError("FontClassificationWorker: Failed to load NCNN model weights from disk: " + paramPath.toStdString());
        return false;
    }
    logWarn("FontClassificationWorker: NCNN model files (font_classifier.param/.bin) not found.");
    return false;
}

}  // namespace

FontClassificationWorker::FontClassificationWorker(QObject* parent)
    : FontClassificationWorker(FontDatabase::getInstance(), parent)
{
}

FontClassificationWorker::FontClassificationWorker(FontDatabase& database, QObject* parent)
    : QThread(parent), m_database(database)
{
}

FontClassificationWorker::~FontClassificationWorker()
{
    m_stop = true;
    wait();
}

void FontClassificationWorker::start(bool forceAll)
{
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
    if (isRunning() && !wait(kStopWaitMs))
        logWarn("FontClassificationWorker: The pass did not end within 3000 ms; it ends after its current font.");
}

void FontClassificationWorker::run()
{
    m_running = true;
    Platform::setCurrentThreadPriority(Platform::ThreadPriority::Lowest);

    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) {
        library = nullptr;
        logError("FontClassificationWorker: Failed to initialize FreeType library for inference.");
    }
    const auto classifier = FontClassifier::create();
    const bool networkLoaded = loadNetwork(*classifier);
    if (networkLoaded)
        m_modelLoaded = true;

    std::vector<ClassificationCandidate> selected;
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
        updates.clear();
        items.clear();
    };

    std::vector<uint8_t> sheet;
    for (const ClassificationCandidate& row : selected) {
        if (m_stop)
            break;
        ClassificationEvidence evidence;
        evidence.propertiesOk = FontPropertyExtractor::extractFromFile(row.filePath, evidence.properties);
        if (library)
            evidence.rendered = renderClassificationSheet(library, row.filePath, sheet, evidence.hasLatinLetters,
                                                          evidence.monospaceByAdvance);
        if (networkLoaded && evidence.rendered)
            evidence.network = classifier->classify(sheet);
        evidence.family = QString::fromStdString(row.familyName).toLower();
        evidence.path = QString::fromStdString(row.filePath).toLower();
        const ClassificationDecision d = decideClassification(evidence);

        ClassificationUpdate update;
        update.filePath = row.filePath;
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
        items.append(ClassificationItem{QString::fromStdString(row.filePath), d.classification, d.propWeight,
                                        d.propWidth, d.propXHeight, d.propContrast, d.propCase, d.isMonospace,
                                        d.categoryConf});
        ++processed;
        if (items.size() < kBatchSize) {
            QThread::msleep(kPauseAfterFontMs);
        } else {
            flush();
            QThread::msleep(kPauseAfterBatchMs);
        }
    }
    if (!items.isEmpty())
        flush();

    if (library)
        FT_Done_FreeType(library);
    logInfo("FontClassificationWorker: Finished processing " + std::to_string(processed) + " / "
            + std::to_string(total) + " fonts.");
    if (!m_stop)
        m_database.checkpointWal(true);
    emit classificationFinished(processed);
    m_running = false;
}

}  // namespace Kernova
