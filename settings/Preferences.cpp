/*
 * Keeps the preferences in memory between one load and many small writes. The constructor picks a
 * thread count and then calls read(), which fills the stored fields and repairs some values that
 * are out of range. After that most setters go through assign(), which compares, stores and writes
 * in one place, while the two atomic flags use exchange() instead. The preview size also passes
 * through the PreviewSizeRecord: a valid size in the settings store wins and is copied to the
 * record, and the record is the source only when the store has none.
 */
#include "settings/Preferences.h"

#include "platform/Logger.h"
#include "settings/PreviewSizeRecord.h"
#include "settings/SettingsStore.h"

#include <QThread>
#include <algorithm>
#include <cmath>

namespace Kernova::Settings {

namespace {

constexpr int kPreviewMin = 14;
constexpr int kPreviewMax = 180;
constexpr int kPreviewDefault = 36;

// Both ends count as valid. 0 lies outside the range, so read() can use it to mean that no size is
// stored.
bool isPreviewSize(int size)
{
    return size >= kPreviewMin && size <= kPreviewMax;
}

// Stores `value` in `field` when it differs, writing `key` when given.
template <typename T>
bool assign(T& field, const T& value, const char* key)
{
    // An equal value returns before the write, so setting the same value again costs no store
    // access and reports no change.
    if (field == value)
        return false;
    field = value;
    // Session-only preferences pass a null key and change in memory alone.
    if (key)
        SettingsStore::write(key, value);
    return true;
}

}  // namespace

Preferences::Preferences(std::unique_ptr<PreviewSizeRecord> previewRecord) : m_previewRecord(std::move(previewRecord))
{
    const int ideal = QThread::idealThreadCount();
    m_workerThreads = ideal < 1 ? 8 : ideal;
    read();
}

// Defaulted here and not in the header, where PreviewSizeRecord is only forward declared:
// unique_ptr needs the complete type to delete it.
Preferences::~Preferences() = default;

// Numbers that do not parse read as 0 and then take the treatment of their key.
void Preferences::read()
{
    const SettingsStore store;

    double speed = store.real(keys::ScrollSpeed, 1.2);
    if (std::abs(speed - 2.5) <= 2.5 * 1e-12) {
        // 2.5 was an earlier default that felt far too fast.
        speed = 1.2;
        SettingsStore::write(keys::ScrollSpeed, 1.2);
    }
    m_scrollSpeed = std::clamp(speed, 0.5, 5.0);
    m_smoothScrolling = store.boolean(keys::SmoothScrolling, true);
    const int cacheLimit = store.integer(keys::MemoryCacheLimitMb, 64);
    // A value out of range goes back to 64 and is not clamped: a stored 300 becomes 64 here,
    // whereas setMemoryCacheLimitMb(300) gives 256.
    if (cacheLimit < 32 || cacheLimit > 256) {
        m_memoryCacheLimitMb = 64;
        SettingsStore::write(keys::MemoryCacheLimitMb, 64);
    } else {
        m_memoryCacheLimitMb = cacheLimit;
    }
    m_autoClearGoogleCacheOnExit = store.boolean(keys::AutoClearGoogleCacheOnExit, false);
    m_enableGoogleFonts = store.boolean(keys::EnableGoogleFonts, true);
    m_persistentRestore = store.boolean(keys::PersistentRestore, true);
    m_deactivateOnExit = store.boolean(keys::DeactivateOnExit, false);
    m_closeToTray = store.boolean(keys::CloseToTray, true);
    m_defaultDuration = store.text(keys::DefaultDuration, QStringLiteral("today"));
    m_missingFontNotificationMode = store.text(keys::MissingFontNotificationMode, QStringLiteral("toast"));
    m_autoActivateDocFonts = store.boolean(keys::AutoActivateDocFonts, false);
    m_showSidebarGreeting = store.boolean(keys::ShowSidebarGreeting, true);
    m_autoSyncFolders = store.boolean(keys::AutoSyncFolders, true);

    const int storedPreview = store.integer(keys::DefaultPreviewSize, 0);
    // With nothing valid stored, a 48 in the record is adopted, while a 200 there, or no record,
    // gives 36. The result is written to the store, so the next load takes the other branch.
    if (!isPreviewSize(storedPreview)) {
        const int fromConfig = m_previewRecord ? m_previewRecord->read() : 0;
        m_defaultPreviewSize = isPreviewSize(fromConfig) ? fromConfig : kPreviewDefault;
        SettingsStore::write(keys::DefaultPreviewSize, m_defaultPreviewSize);
    } else {
        m_defaultPreviewSize = storedPreview;
        mirrorPreviewSize(storedPreview);
    }
}

void Preferences::mirrorPreviewSize(int size) const
{
    // The order matters: the null check guards both calls, and the comparison avoids saving a size
    // that is already there.
    if (m_previewRecord && m_previewRecord->read() != size && !m_previewRecord->write(size))
        logError("FontSettingsController: could not save the preview size into config.json.");
}

bool Preferences::setCurrentTab(int tab)
{
    return assign(m_currentTab, tab, nullptr);
}

bool Preferences::setAutoSyncFolders(bool enabled)
{
    // exchange() swaps and returns the old value in one step, so of two threads setting the same
    // new value only one sees a change and writes it.
    if (m_autoSyncFolders.exchange(enabled) == enabled)
        return false;
    SettingsStore::write(keys::AutoSyncFolders, enabled);
    return true;
}

bool Preferences::setAutoActivateNewFonts(bool enabled)
{
    return m_autoActivateNewFonts.exchange(enabled) != enabled;
}

bool Preferences::setDuplicatePolicy(const QString& policy)
{
    return assign(m_duplicatePolicy, policy, nullptr);
}

bool Preferences::setConflictPolicy(const QString& policy)
{
    return assign(m_conflictPolicy, policy, nullptr);
}

bool Preferences::setAutoActivateDocFonts(bool enabled)
{
    return assign(m_autoActivateDocFonts, enabled, keys::AutoActivateDocFonts);
}

bool Preferences::setDefaultDuration(const QString& duration)
{
    return assign(m_defaultDuration, duration, keys::DefaultDuration);
}

bool Preferences::setPersistentRestore(bool enabled)
{
    return assign(m_persistentRestore, enabled, keys::PersistentRestore);
}

bool Preferences::setDeactivateOnExit(bool enabled)
{
    return assign(m_deactivateOnExit, enabled, keys::DeactivateOnExit);
}

bool Preferences::setCloseToTray(bool enabled)
{
    return assign(m_closeToTray, enabled, keys::CloseToTray);
}

bool Preferences::setMissingFontNotificationMode(const QString& mode)
{
    return assign(m_missingFontNotificationMode, mode, keys::MissingFontNotificationMode);
}

bool Preferences::setMemoryCacheLimitMb(int megabytes)
{
    // Clamping comes before the comparison, so asking for 300 when the limit is already 256 is no
    // change.
    return assign(m_memoryCacheLimitMb, std::clamp(megabytes, 32, 256), keys::MemoryCacheLimitMb);
}

bool Preferences::setWorkerThreads(int threads)
{
    if (threads < 1 || threads > 32)
        return false;
    return assign(m_workerThreads, threads, nullptr);
}

bool Preferences::setPreRenderThumbnails(bool enabled)
{
    return assign(m_preRenderThumbnails, enabled, nullptr);
}

bool Preferences::setScrollSpeed(double speed)
{
    // NaN would pass through the clamp and the comparison below, and end up stored.
    if (std::isnan(speed))
        return false;
    const double value = std::clamp(speed, 0.5, 5.0);
    // Measured from the last accepted speed: from 1.2, 1.205 is ignored but 1.215 is taken.
    if (std::abs(value - m_scrollSpeed) <= 0.01)
        return false;
    m_scrollSpeed = value;
    SettingsStore::write(keys::ScrollSpeed, value);
    return true;
}

bool Preferences::setSmoothScrolling(bool enabled)
{
    return assign(m_smoothScrolling, enabled, keys::SmoothScrolling);
}

bool Preferences::setAutoClearGoogleCacheOnExit(bool enabled)
{
    return assign(m_autoClearGoogleCacheOnExit, enabled, keys::AutoClearGoogleCacheOnExit);
}

bool Preferences::setEnableGoogleFonts(bool enabled)
{
    return assign(m_enableGoogleFonts, enabled, keys::EnableGoogleFonts);
}

int Preferences::defaultPreviewSize() const
{
    return isPreviewSize(m_defaultPreviewSize) ? m_defaultPreviewSize : kPreviewDefault;
}

bool Preferences::setDefaultPreviewSize(int size)
{
    const int value = std::clamp(size, kPreviewMin, kPreviewMax);
    if (!assign(m_defaultPreviewSize, value, keys::DefaultPreviewSize))
        return false;
    // Reached only after a real change. A failed copy still returns true, and the next load tries
    // it again.
    mirrorPreviewSize(value);
    return true;
}

bool Preferences::setShowSidebarGreeting(bool show)
{
    return assign(m_showSidebarGreeting, show, keys::ShowSidebarGreeting);
}

}  // namespace Kernova::Settings
