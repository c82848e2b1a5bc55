// What the user does with a result: activate it (a Google result is fetched
// first), mark it as a favourite, show its file; and the slots that keep the
// results in step with activations and downloads made elsewhere.
#include "google/GoogleFontCache.h"
#include "google/GoogleFontResolver.h"
#include "matcher/FontMatcherController.h"
#include "matcher/GoogleCacheLookup.h"
#include "matcher/LicenseBadge.h"
#include "platform/PathKey.h"
#include "platform/SystemFontDirectories.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QThreadPool>

namespace {

// Gives one key per file, whatever the spelling of its path: cleanPath first folds repeated
// separators, "." and "..", so "fonts/x/../A.ttf" and "fonts/A.ttf" meet. Entries of the list and
// of m_pendingActivations must be looked up through this key, or an answer about a file could miss
// the request for it.
QString resultKey(const QString& path)
{
    return QString::fromStdString(Kernova::Platform::pathKey(QDir::cleanPath(path).toStdString()));
}

// A missing key gives an empty string, so callers treat "absent" and "empty" alike.
QString text(const QVariantMap& entry, const char* key)
{
    return entry.value(QLatin1String(key)).toString();
}

// A missing key reads as false, so an entry without "isDownloaded" counts as not downloaded.
bool flag(const QVariantMap& entry, const char* key)
{
    return entry.value(QLatin1String(key)).toBool();
}

}  // namespace

// The list holds maps by value: callers edit a copy taken with toMap() and nothing changes until
// it is written back here. The index must be valid, and the caller emits matchResultsChanged,
// which lets a loop store several entries and signal once.
void FontMatcherController::storeResult(int index, const QVariantMap& entry)
{
    m_matchResults[index] = entry;
}

// Finds an entry again by what it is rather than where it was, since the list may have been
// refilled while a download ran. The address may match either the file path or the download
// address; -1 means the result is no longer listed.
int FontMatcherController::findResult(quint64, const QString& family, const QString& subfamily,
                                      const QString& address) const
{
    for (int i = 0; i < m_matchResults.size(); ++i) {
        const QVariantMap entry = m_matchResults.at(i).toMap();
        if (text(entry, "family") == family && text(entry, "subfamily") == subfamily
            && (text(entry, "filePath") == address || text(entry, "downloadUrl") == address))
            return i;
    }
    return -1;
}

// Toggles the font: the target is the opposite of the entry's current flag. True means that the
// request was accepted, not that it succeeded; the outcome of an activation arrives in
// onFontActivationChanged, that of a download in the function posted back from the worker.
bool FontMatcherController::activateFont(int resultIndex)
{
    if (resultIndex < 0 || resultIndex >= m_matchResults.size())
        return false;
    QVariantMap entry = m_matchResults.at(resultIndex).toMap();
    const QString filePath = text(entry, "filePath");
    const QString family = text(entry, "family");
    const QString subfamily = text(entry, "subfamily");
    const bool target = !flag(entry, "isActivated");
    const QString message = target ? QStringLiteral("Font activated successfully") : QStringLiteral("Font deactivated");

    // Local fonts and Google fonts already on disk take the short way; the rest must be downloaded
    // before the library can be given a file.
    if (!flag(entry, "isGoogle") || flag(entry, "isDownloaded")) {
        if (!library || filePath.isEmpty())
            return false;
        library->setActivationAsync(filePath, target, family);
        // Remembers what was asked, so that onFontActivationChanged can tell a refusal from a
        // change made elsewhere. A second request for the same file replaces the first.
        m_pendingActivations.insert(resultKey(filePath), target);
        // The list shows the requested state at once, ahead of the library's answer; a refusal
        // puts the flag back in onFontActivationChanged.
        entry.insert(QStringLiteral("isActivated"), target);
        storeResult(resultIndex, entry);
        emit matchResultsChanged();
        emit actionFeedback(message, true);
        return true;
    }

    emit actionFeedback(QStringLiteral("Downloading Google Font..."), true);
    const QString downloadUrl = text(entry, "downloadUrl");
    const quint64 run = m_resultsRun;
    QPointer<FontMatcherController> guard(this);
    // The worker shares ownership of the cancel flag, because it hands out a raw pointer to it and
    // may outlive the controller.
    std::shared_ptr<std::atomic<bool>> cancel = m_downloadCancel;
    // The worker captures copies only and leaves the controller's members alone; they are read
    // again on the GUI thread.
    QThreadPool::globalInstance()->start([guard, cancel, run, filePath, downloadUrl, family, subfamily, target] {
        const QString localPath =
            Kernova::Google::resolveFontPath(filePath, downloadUrl, family, subfamily, cancel.get());
        // Posted through the application object: the controller may be gone
        // by now, which the guard tells on the GUI thread.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [guard, run, filePath, family, subfamily, target, localPath] {
                if (!guard)
                    return;
                FontMatcherController& self = *guard;
                // A failed or cancelled download leaves the entry as it was, so the user can try
                // again.
                if (localPath.isEmpty() || !QFileInfo(localPath).isFile()) {
                    emit self.actionFeedback(QStringLiteral("Failed to download Google Font from cloud."), false);
                    return;
                }
                // The captured filePath is the address from before the download. If the result has
                // gone from the list, the font is still activated below, only without an entry to
                // update.
                const int index = self.findResult(run, family, subfamily, filePath);
                if (index >= 0) {
                    QVariantMap entry = self.m_matchResults.at(index).toMap();
                    entry.insert(QStringLiteral("filePath"), localPath);
                    entry.insert(QStringLiteral("isDownloaded"), true);
                    // Without a library nothing will be activated, so the entry records the
                    // download but stays inactive.
                    entry.insert(QStringLiteral("isActivated"), self.library ? target : false);
                    self.storeResult(index, entry);
                    emit self.matchResultsChanged();
                }
                if (!self.library)
                    return;
                self.library->setActivationAsync(localPath, target, family);
                // The key is made from the local file, since that is the path given to the
                // library, not the address the entry had before.
                self.m_pendingActivations.insert(resultKey(localPath), target);
                emit self.actionFeedback(target ? QStringLiteral("Font activated successfully")
                                                : QStringLiteral("Font deactivated"),
                                         true);
            },
            Qt::QueuedConnection);
    });
    return true;
}

// Asks the library for the state after toggling instead of flipping the entry's own flag, so a
// stale entry ends up showing what the library holds.
bool FontMatcherController::toggleFavorite(int resultIndex)
{
    if (resultIndex < 0 || resultIndex >= m_matchResults.size() || !library)
        return false;
    QVariantMap entry = m_matchResults.at(resultIndex).toMap();
    const QString filePath = text(entry, "filePath");
    library->toggleFavorite(filePath);
    const bool favourite = library->isFavorite(filePath);
    entry.insert(QStringLiteral("isFavorite"), favourite);
    storeResult(resultIndex, entry);
    emit matchResultsChanged();
    emit actionFeedback(favourite ? QStringLiteral("Added to Favorites") : QStringLiteral("Removed from Favorites"),
                        true);
    return true;
}

void FontMatcherController::revealInExplorer(const QString& filePath)
{
    if (filePath.isEmpty())
        return;
    m_reveal.reveal(filePath);
}

// Brings the entries in step with a change reported for one file, then settles a request made by
// this controller. More than one entry can name the same file, so the loop doesn't stop at the
// first.
void FontMatcherController::onFontActivationChanged(const QString& filePath, bool isActivated, int)
{
    // An empty path names no file: it never applies to every entry.
    if (filePath.isEmpty())
        return;
    const QString key = resultKey(filePath);
    bool changed = false;
    for (int i = 0; i < m_matchResults.size(); ++i) {
        QVariantMap entry = m_matchResults.at(i).toMap();
        // Entries already in the reported state are skipped; after a request that succeeds, the
        // early update in activateFont usually leaves nothing to signal.
        if (resultKey(text(entry, "filePath")) != key || flag(entry, "isActivated") == isActivated)
            continue;
        entry.insert(QStringLiteral("isActivated"), isActivated);
        storeResult(i, entry);
        changed = true;
    }
    if (changed)
        emit matchResultsChanged();
    // An activation asked for here and refused there has the last word.
    const auto pending = m_pendingActivations.constFind(key);
    if (pending != m_pendingActivations.constEnd()) {
        // The value is copied before the erase, which invalidates the iterator. The request is
        // dropped whatever the answer, so one request yields at most one message: asked true and
        // reported false gives "could not be activated".
        const bool asked = *pending;
        m_pendingActivations.erase(pending);
        if (asked != isActivated)
            emit actionFeedback(asked ? QStringLiteral("The font could not be activated.")
                                      : QStringLiteral("The font could not be deactivated."),
                                false);
    }
}

void FontMatcherController::onGoogleFontDownloaded(const QString& family, bool success)
{
    if (success)
        refreshGoogleFontStatus(family);
}

// Goes through the results of one family. Entries whose file exists only get their flags
// refreshed; the others are pointed at a downloaded copy if one fits, trying localPath, then the
// family-and-style names in the cache, then the family name alone.
void FontMatcherController::refreshGoogleFontStatus(const QString& family, const QString& localPath)
{
    // Makes "Open Sans" and "opensans" equal, as callers may spell the family with or without
    // spaces.
    auto squeezed = [](const QString& s) { return s.toLower().remove(QLatin1Char(' ')); };
    const QString cacheDir = Kernova::Google::cacheDirectory();
    bool changed = false;
    for (int i = 0; i < m_matchResults.size(); ++i) {
        QVariantMap entry = m_matchResults.at(i).toMap();
        const QString f = text(entry, "family");
        QString s = text(entry, "subfamily");
        if (s.isEmpty())
            s = QStringLiteral("Regular");
        if (squeezed(f) != squeezed(family) && f.compare(family, Qt::CaseInsensitive) != 0)
            continue;
        const QString path = text(entry, "filePath");
        // An entry whose recorded file has disappeared is not local either, and so gets a new
        // search in the cache.
        const bool isLocal = !path.isEmpty() && !path.startsWith(QLatin1String("http"), Qt::CaseInsensitive)
                             && QFileInfo(path).isFile();
        if (isLocal) {
            const bool active = library ? library->isFontActive(path) : false;
            const bool favourite = library ? library->isFavorite(path) : false;
            if (active != flag(entry, "isActivated") || favourite != flag(entry, "isFavorite")) {
                entry.insert(QStringLiteral("isActivated"), active);
                entry.insert(QStringLiteral("isFavorite"), favourite);
                storeResult(i, entry);
                changed = true;
            }
            continue;
        }
        const QString familyName = Kernova::Google::sanitizeFileName(f);
        const QString subName = Kernova::Google::sanitizeFileName(s);
        // Cached files are looked for under two spellings, for instance "Open Sans-Bold.ttf" and
        // "OpenSans-Bold.ttf".
        QString family0 = familyName, sub0 = subName;
        family0.remove(QLatin1Char(' '));
        sub0.remove(QLatin1Char(' '));
        QString found;
        // A static file must carry the style in its path, otherwise a downloaded Regular would be
        // given to the Bold entry as well. A variable font file is accepted for any style.
        if (!localPath.isEmpty() && QFileInfo(localPath).isFile()
            && (Kernova::Matcher::isVariableFontFile(localPath) || localPath.toLower().contains(s.toLower())))
            found = localPath;
        for (const QString& candidate : {cacheDir + QLatin1Char('/') + familyName + QLatin1Char('-') + subName + QStringLiteral(".ttf"),
                                         cacheDir + QLatin1Char('/') + family0 + QLatin1Char('-') + sub0 + QStringLiteral(".ttf")}) {
            if (found.isEmpty() && Kernova::Matcher::isUsableCachedCopy(candidate))
                found = candidate;
        }
        if (found.isEmpty()) {
            // A file named after the family alone says nothing of its style, so it serves any
            // entry if variable and only Regular if static.
            const QString candidate = cacheDir + QLatin1Char('/') + familyName + QStringLiteral(".ttf");
            if (Kernova::Matcher::isUsableCachedCopy(candidate)
                && (Kernova::Matcher::isVariableFontFile(candidate) || s.compare(QLatin1String("Regular"), Qt::CaseInsensitive) == 0))
                found = candidate;
        }
        if (found.isEmpty())
            continue;
        entry.insert(QStringLiteral("filePath"), found);
        entry.insert(QStringLiteral("isDownloaded"), true);
        // The flags are read for the new path, because those in the entry belonged to the former
        // address.
        entry.insert(QStringLiteral("isActivated"), library ? library->isFontActive(found) : false);
        entry.insert(QStringLiteral("isFavorite"), library ? library->isFavorite(found) : false);
        storeResult(i, entry);
        changed = true;
    }
    if (changed) {
        emit matchResultsChanged();
        emit selectedResultChanged();
    }
}

// The class passed in wins; the library is asked only when none was given and the path is a local
// one. A remote address counts as Google even if isGoogle is false, and is not tested as a system
// font.
QVariantMap FontMatcherController::licenseInfo(const QString& filePath, const QString&, bool isGoogle,
                                              const QString& storedClass)
{
    const bool remote = Kernova::Google::isRemoteAddress(filePath);
    const QString stored = !storedClass.isEmpty()                      ? storedClass
                           : filePath.isEmpty() || remote || !library ? QString()
                                                                      : library->licenseClass(filePath);
    const bool isSystem = !filePath.isEmpty() && !remote && Kernova::Platform::isOsManagedFontPath(filePath.toStdString());
    return Kernova::Matcher::licenseBadge(stored, isGoogle || remote, isSystem);
}
