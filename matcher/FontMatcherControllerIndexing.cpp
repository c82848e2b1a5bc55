// The fingerprint index of the whole library, built on the controller's
// indexing thread, with its progress and end reaching the GUI thread.
#include "db/FontDatabase.h"
#include "matcher/FontMatcherController.h"
#include "matcher/MatcherNotices.h"
#include "matcher/engine/FontMatcherEngine.h"

#include <QFileInfo>
#include <QMetaObject>

void FontMatcherController::startIndexing()
{
    if (m_isIndexing.load())
        return;
    m_isIndexing = true;
    m_indexProgress = 0;
    m_indexStatusText = QStringLiteral("Initializing font library for indexing...");
    emit isIndexingChanged();
    emit indexProgressChanged();
    emit indexStatusTextChanged();

    const quint64 build = ++m_buildSerial;
    m_activeBuild = build;
    // A cancelled build still finishing is joined by the new thread, never
    // by the GUI thread; the engine keeps the two builds apart.
    std::thread previous = std::move(indexingThread);
    indexingThread = std::thread([this, build, previous = std::move(previous)]() mutable {
        if (previous.joinable())
            previous.join();
        indexingTask(build);
    });
}

void FontMatcherController::indexingTask(quint64 build)
{
    if (m_activeBuild.load() != build)
        return;  // cancelled while the previous build finished
    const std::vector<std::string> paths = database().getUnindexedFingerprintPaths(-1);
    if (paths.empty()) {
        const int count = int(std::max<int64_t>(0, database().getFingerprintIndexedCount()));
        QMetaObject::invokeMethod(
            this, [this, build, count] { applyIndexEnd(build, count, 0, true); }, Qt::QueuedConnection);
        return;
    }
    std::vector<Kernova::FontInfo> fonts;
    fonts.reserve(paths.size());
    for (const std::string& path : paths) {
        Kernova::FontInfo font;
        font.filePath = path;
        // The progress names the font by its file name.
        font.familyName = QFileInfo(QString::fromStdString(path)).fileName().toStdString();
        fonts.push_back(std::move(font));
    }
    engine().buildFingerprintIndex(
        fonts, {},
        [this, build](int percent, uint64_t processed, uint64_t total, const std::string& name) {
            const QString text = QString::fromStdString(name);
            QMetaObject::invokeMethod(
                this,
                [this, build, percent, processed, total, text] {
                    if (build != m_activeBuild)
                        return;
                    m_indexProgress = percent;
                    m_indexStatusText = QStringLiteral("Indexing %1 (%2/%3 - %4%)...")
                                            .arg(text)
                                            .arg(processed)
                                            .arg(total)
                                            .arg(percent);
                    emit indexProgressChanged();
                    emit indexStatusTextChanged();
                },
                Qt::QueuedConnection);
        },
        [this, build](uint64_t withGlyphs, uint64_t) {
            const int count = int(std::max<int64_t>(0, database().getFingerprintIndexedCount()));
            QMetaObject::invokeMethod(
                this, [this, build, count, withGlyphs] { applyIndexEnd(build, count, int(withGlyphs), false); },
                Qt::QueuedConnection);
        });
}

void FontMatcherController::applyIndexEnd(quint64 build, int indexedCount, int fontsWithGlyphs, bool alreadyIndexed)
{
    // The count is true whatever became of the build.
    const bool countChanged = indexedFontCount.exchange(indexedCount) != indexedCount;
    if (build != m_activeBuild) {
        // Cancelled or superseded: "Indexing canceled" stays, no success.
        if (countChanged)
            emit totalIndexedFontsChanged();
        return;
    }
    m_activeBuild = 0;
    m_isIndexing = false;
    m_indexProgress = 100;
    m_indexStatusText = Kernova::indexStatusText(alreadyIndexed, indexedCount);
    emit totalIndexedFontsChanged();
    emit isIndexingChanged();
    emit indexProgressChanged();
    emit indexStatusTextChanged();
    emit actionFeedback(Kernova::indexNoticeText(alreadyIndexed, indexedCount, fontsWithGlyphs), true);
}
