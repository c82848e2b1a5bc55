/*
 * Performs a toggle in two stages. The first resolves each target to a path, calls the engine and
 * gathers states, errors and a success count in the job. The second uses those states to find the
 * matching shown rows and to count the use, so it must run after the first has filled the job.
 */
#include "catalog/activation/ToggleRun.h"

#include "activation/FontActivator.h"
#include "catalog/activation/ActivationDecisions.h"
#include "catalog/activation/ActivationSupport.h"
#include "google/GoogleRowDownloads.h"
#include "platform/Logger.h"

#include <QSet>

#include <string>

using namespace Kernova::CatalogActivation;

void runToggleFiles(FontActivator& engine, ToggleActivationJob& job)
{
    for (const ActivationTarget& t : job.targets) {
        QString path = localFileOf(t.filePath, QString());
        if (path.isEmpty() && job.isGoogle && job.activate) {
            // A Google family's file is fetched to be activated.
            QString failure;
            path = Kernova::Google::fileForActivation(t.filePath, t.remoteUrl, t.familyName, t.styleName, &failure);
            if (path.isEmpty()) {
                // A failed fetch costs only this target; the loop goes on with the others.
                job.allResolved = false;
                job.errors << failure;
                continue;
            }
        }
        // A Google file without a local copy also ends here when it is being deactivated, as
        // nothing is fetched for that.
        if (path.isEmpty()) {
            // Remote files arrive with the Google Fonts downloads; until
            // then a family without a local file cannot be activated.
            job.allResolved = false;
            job.errors << ActivationDecisions::noLocalFileMessage(job.familyName);
            continue;
        }
        job.resolvedPaths << path;
        std::string error;
        const bool ok = job.activate ? engine.activateFont(utf8(path), error) : engine.deactivateFont(utf8(path), error);
        if (ok) {
            ++job.succeeded;
            job.fileStates.insert(activationKey(path), job.activate);
            // Recorded under the target's own path too, which can differ from the resolved one
            // after a fetch, so that a row naming either can be matched.
            job.fileStates.insert(activationKey(t.filePath), job.activate);
        } else {
            // An empty engine message gets a general text for the user.
            job.errors << QString::fromStdString(error.empty() ? "The font could not be changed." : error);
            logWarn("FontCatalogModel: " + std::string(job.activate ? "activating " : "deactivating ")
                    + utf8(path) + " failed: " + error);
        }
    }
}

QList<int> markRowsOfToggle(HeldRows& lists, const ToggleActivationJob& job, int64_t now, QList<int> changed)
{
    // One success among several targets is enough to count as a use; a deactivation never counts.
    const bool used = job.activate && job.succeeded > 0;
    // The set mirrors the list for quick lookup. With 3 already in it and rows 3 and 7 matching,
    // the result is 3, 7.
    QSet<int> listed(changed.cbegin(), changed.cend());
    for (int i = 0; i < lists.rows.size(); ++i) {
        if (!ActivationDecisions::isRowOfToggle(lists.rows.at(i), job.fileStates, job.familyName))
            continue;
        if (used) {
            FontItem& r = lists.rows[i];
            r.lastUsedTime = now;
            ++r.useCount;
        }
        if (!listed.contains(i)) {
            listed.insert(i);
            changed << i;
        }
    }
    return changed;
}
