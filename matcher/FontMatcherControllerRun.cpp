// The matching run: targets and checks on the GUI thread, the local
// comparison and the remote search on the run's threads, the sorted result
// list back on the GUI thread.
#include "db/FontDatabase.h"
#include "google/GoogleFontCache.h"
#include "matcher/FontMatcherController.h"
#include "matcher/MatchRun.h"
#include "matcher/MatcherFontList.h"
#include "matcher/MatcherNotices.h"
#include "matcher/RemoteMatcherSearch.h"
#include "matcher/engine/FontMatcherEngine.h"
#include "platform/Logger.h"
#include "platform/PathKey.h"

#include <QMetaObject>
#include <algorithm>
#include <future>

using namespace Kernova::Matcher;

void FontMatcherController::abandonRun()
{
    m_activeRun = 0;
    if (m_runAbandon)
        m_runAbandon->store(true);
    m_runAbandon.reset();
}

void FontMatcherController::startMatching()
{
    if (m_isMatching.load())
        return;
    rebuildPredictedWord();
    if (glyphs.empty()) {
        emit actionFeedback(QStringLiteral("No extracted glyphs found. Please segment an image first."), false);
        return;
    }
    std::vector<Kernova::TargetGlyphInput> targets = buildMatchTargets(glyphs);
    if (targets.empty()) {
        emit actionFeedback(QStringLiteral("Please assign at least one character letter to the glyphs."), false);
        return;
    }

    m_isMatching = true;
    m_currentStep = 4;
    m_matchProgress = 0;
    m_matchStatusText = QStringLiteral("Loading font catalog...");
    emit isMatchingChanged();
    emit currentStepChanged();
    emit matchProgressChanged();
    emit matchStatusTextChanged();

    std::string scope = m_scopeFilter.toLower().toStdString();
    std::string category = m_categoryFilter.toLower().toStdString();
    const std::string userCategory = category;
    const bool votedSerif = (category.empty() || category == "all") && votesSerif(targets);
    if (votedSerif)
        category = "serif";

    const quint64 run = ++m_runSerial;
    m_activeRun = run;
    m_runAbandon = std::make_shared<std::atomic<bool>>(false);
    // The previous run's thread is joined by the new one, never here.
    std::thread previous = std::move(matchingThread);
    matchingThread = std::thread(
        [this, run, abandon = m_runAbandon, previous = std::move(previous), targets = std::move(targets),
         scope = std::move(scope), category = std::move(category), offline = m_searchOffline,
         google = m_searchGoogleFonts, word = m_predictedWord.trimmed(), lib = library,
         timeout = m_remoteTimeoutMs, votedSerif, userCategory]() mutable {
            if (previous.joinable())
                previous.join();
            matchingTask(run, abandon, lib, std::move(targets), std::move(scope), std::move(category), offline,
                         google, std::move(word), timeout, votedSerif, userCategory);
        });
}

void FontMatcherController::matchingTask(quint64 run, std::shared_ptr<std::atomic<bool>> abandon,
                                         std::shared_ptr<MatcherLibrary> lib,
                                         std::vector<Kernova::TargetGlyphInput> targets, std::string scope,
                                         std::string category, bool searchOffline, bool searchGoogleFonts,
                                         QString previewWord, int remoteTimeoutMs, bool votedSerif,
                                         std::string userCategory)
{
    const SampleStatistics stats = sampleStatistics(targets);

    std::future<std::vector<Kernova::MatchCandidateResult>> local;
    if (searchOffline && !abandon->load()) {
        auto compare = [this, run, abandon, lib, targets, scope, category, searchGoogleFonts, votedSerif,
                        userCategory, fontList = m_fontList, readFonts = fontListReader()] {
            // The list kept since the catalogue last changed; read here
            // otherwise. Files are not checked one by one: the catalogue
            // drops what its watcher sees go, and the engine opens every
            // candidate it offers (a file gone meanwhile is not offered).
            const MatcherFontList::Fonts catalogue = fontList->fonts(readFonts);
            if (!catalogue || abandon->load())
                return std::vector<Kernova::MatchCandidateResult>();
            const std::vector<Kernova::FontInfo>* fonts = catalogue.get();
            // Activation is not catalogue state: read it now, and only
            // when the scope asks for it.
            std::vector<Kernova::FontInfo> withActivation;
            if (scope == "active") {
                withActivation = *catalogue;
                for (Kernova::FontInfo& font : withActivation) {
                    if (abandon->load())
                        return std::vector<Kernova::MatchCandidateResult>();
                    font.isActive = lib && lib->isFontActive(QString::fromStdString(font.filePath));
                }
                fonts = &withActivation;
            }
            Kernova::MatchFilterOptions options;
            options.scope = scope;
            options.category = category;
            options.maxResults = 50;
            // The engine reports every font; the GUI hears of each percent once.
            auto lastPercent = std::make_shared<std::atomic<int>>(-1);
            auto progress = [this, run, searchGoogleFonts, lastPercent](int percent, const std::string& name) {
                if (lastPercent->exchange(percent) == percent)
                    return;
                const QString text = QString::fromStdString(name);
                QMetaObject::invokeMethod(
                    this,
                    [this, run, percent, text, searchGoogleFonts] {
                        if (run != m_activeRun)
                            return;
                        // One figure for the bar and the text: the local
                        // comparison fills the first half while the remote
                        // search runs beside it. Never back.
                        m_matchProgress = std::max(m_matchProgress, searchGoogleFonts ? percent / 2 : percent);
                        m_matchStatusText =
                            QStringLiteral("Comparing local %1 (%2%)...").arg(text).arg(m_matchProgress);
                        emit matchProgressChanged();
                        emit matchStatusTextChanged();
                    },
                    Qt::QueuedConnection);
            };
            std::vector<Kernova::MatchCandidateResult> results = engine().matchFonts(targets, options, *fonts, progress);
            // The serif vote only narrows the search: when no font of the
            // library passes it (unclassified sans fonts, say), the whole
            // library is compared after all.
            if (results.empty() && votedSerif && !abandon->load()) {
                options.category = userCategory;
                results = engine().matchFonts(targets, options, *fonts, progress);
            }
            return results;
        };
        auto compareHere = [&] {
            std::promise<std::vector<Kernova::MatchCandidateResult>> done;
            done.set_value(compare());
            local = done.get_future();
        };
        if (!searchGoogleFonts) {
            // Nothing to wait for meanwhile: no thread of its own.
            compareHere();
        } else {
            try {
                local = std::async(std::launch::async, compare);
            } catch (const std::system_error& error) {
                // No thread for the comparison: compare here instead.
                Logger::getInstance().log("WARN", std::string("FontMatcherController: comparing on the run's thread: ")
                                                      + error.what());
                compareHere();
            }
        }
    }

    QVariantList remoteRows;
    if (searchGoogleFonts && !abandon->load()) {
        QMetaObject::invokeMethod(
            this,
            [this, run, searchOffline] {
                if (run != m_activeRun)
                    return;
                m_matchProgress = std::max(m_matchProgress, searchOffline ? 20 : 25);
                m_matchStatusText = QStringLiteral("Searching Google Fonts cloud index...");
                emit matchProgressChanged();
                emit matchStatusTextChanged();
            },
            Qt::QueuedConnection);
        QString why;
        const QUrl url = RemoteMatcherService::fromSettings().searchUrl(&why);
        if (url.isEmpty()) {
            Logger::getInstance().log("INFO", "FontMatcherController: Google Fonts cloud matcher not asked: "
                                                  + why.toStdString());
        } else {
            RemoteRowContext context;
            context.cacheDir = Kernova::Google::cacheDirectory();
            context.library = lib.get();
            context.stats = stats;
            context.previewWord = previewWord;
            remoteRows = searchRemoteMatcher(url, remoteMatcherRequestBody(targets, category), context,
                                             remoteTimeoutMs, abandon.get());
        }
    }

    std::vector<QVariantMap> rows;
    if (local.valid()) {
        const PathQuery isActive = [lib](const QString& path) { return lib ? lib->isFontActive(path) : false; };
        const PathQuery isFavorite = [lib](const QString& path) { return lib ? lib->isFavorite(path) : false; };
        const std::vector<Kernova::MatchCandidateResult> results = local.get();
        const std::vector<int> groups = alikeGroups(results);
        for (std::size_t i = 0; i < results.size(); ++i) {
            QVariantMap row = localResultRow(results[i], stats, previewWord, isActive, isFavorite);
            row.insert(QStringLiteral("alikeGroup"), groups[i]);
            // The licence class the catalogue stored for the file, read here
            // so that the results view's badges need no catalogue read.
            const QString stored = lib ? lib->licenseClass(row.value(QStringLiteral("filePath")).toString()) : QString();
            row.insert(QStringLiteral("licenseCategory"), stored.isEmpty() ? QStringLiteral("unknown") : stored);
            rows.push_back(std::move(row));
        }
        rows = mergeAlikeRows(std::move(rows));
    }
    for (const QVariant& row : std::as_const(remoteRows))
        rows.push_back(row.toMap());
    std::stable_sort(rows.begin(), rows.end(), compareMatchResults);
    QVariantList list;
    list.reserve(qsizetype(rows.size()));
    for (QVariantMap& row : rows)
        list.append(std::move(row));
    if (abandon->load())
        return;
    QMetaObject::invokeMethod(
        this, [this, run, list = std::move(list)]() mutable { applyMatchCompletion(run, std::move(list)); },
        Qt::QueuedConnection);
}

void FontMatcherController::applyMatchCompletion(quint64 run, QVariantList results)
{
    // A cancelled or superseded run leaves the status and the list alone.
    if (run != m_activeRun)
        return;
    m_activeRun = 0;
    m_runAbandon.reset();
    m_matchResults = std::move(results);
    m_resultsRun = run;
    m_selectedResultIndex = 0;
    m_isMatching = false;
    m_matchProgress = 100;
    const int count = int(m_matchResults.size());
    m_matchStatusText = Kernova::matchCompleteText(count);
    Logger::getInstance().log("INFO", "FontMatcherController: " + m_matchStatusText.toStdString());
    m_currentStep = 4;
    emit matchResultsChanged();
    emit selectedResultIndexChanged();
    emit selectedResultChanged();
    emit isMatchingChanged();
    emit matchProgressChanged();
    emit matchStatusTextChanged();
    emit currentStepChanged();
    emit matchFinished(count);
    emit actionFeedback(Kernova::matchesFoundText(count), true);
}
