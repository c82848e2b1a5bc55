// Timed activations: a font active for a while, until the end of the day,
// or until the program quits.
#include "activation/FontActivator.h"

#include "platform/AsciiText.h"

#include <ctime>
#include <unordered_set>

namespace {

const std::unordered_map<std::string, int64_t>& fixedDurations()
{
    // Matched by exact spelling, and read only when the mode is neither "session" nor "today" and
    // the caller gave no seconds of its own.
    static const std::unordered_map<std::string, int64_t> durations = {
        {"15m", 900},   {"30m", 1800},  {"1h", 3600},    {"2h", 7200},
        {"4h", 14400},  {"8h", 28800},  {"24h", 86400},  {"1w", 604800},
    };
    return durations;
}

using Kernova::Text::lowerAscii;

// 23:59:59 local time of the day of `now`.
int64_t endOfLocalDay(int64_t now)
{
    const std::time_t t = static_cast<std::time_t>(now);
    std::tm local{};
    localtime_r(&t, &local);
    local.tm_hour = 23;
    local.tm_min = 59;
    local.tm_sec = 59;
    // localtime_r filled in the daylight-saving flag for `now`; -1 makes mktime work it out for
    // 23:59:59 instead, which differs on a day when the clocks change in between.
    local.tm_isdst = -1;
    return static_cast<int64_t>(std::mktime(&local));
}

}  // namespace

int64_t FontActivator::nowSeconds() const
{
    return clockForTest ? clockForTest() : static_cast<int64_t>(std::time(nullptr));
}

// Activates the file first and records a limit only if that worked, so a failure leaves the
// records as they were. "session" and "today" win over `seconds`, and `seconds` wins over the
// word: "1h" with 600 ends after 600 seconds, "1h" with 0 after 3600. An unknown word with 0
// seconds makes the activation permanent.
bool FontActivator::activateFontTimed(const std::string& path, const std::string& familyName,
                                      const std::string& mode, uint32_t seconds, std::string& error,
                                      int64_t startedAt)
{
    std::string activationError;
    bool activated = false;
    if (isAdobeStudioFontPath(path)) {
        std::string newPath;
        activated = toggleAdobeStudioFont(path, true, newPath, activationError);
    } else {
        activated = activateFont(path, activationError);
    }
    if (!activated) {
        error = activationError;
        return false;
    }

    // A positive startedAt replaces the clock, so the limit runs from that moment: 1000 with 900
    // seconds ends at 1900, however late the call comes.
    const int64_t now = startedAt > 0 ? startedAt : nowSeconds();
    int64_t expiry = 0;
    if (mode == "session") {
        std::lock_guard lock(stateMutex);
        // A session activation must not stay in the saved list of active fonts. Its expiry remains
        // 0, which the expiry check skips.
        persistedPaths.erase(path);
        saveActiveFonts();
    } else if (mode == "today") {
        expiry = endOfLocalDay(now);
        // Reached in the last second of the day, when the end of the day would be due at once; the
        // font gets an hour instead.
        if (now >= expiry)
            expiry = now + 3600;
    } else if (seconds > 0) {
        expiry = now + seconds;
    } else if (const auto it = fixedDurations().find(mode); it != fixedDurations().end()) {
        expiry = now + it->second;
    } else {
        // Called before this function takes stateMutex, because the callee locks it itself.
        makeTimedActivationPermanent(path);
        return true;
    }

    std::lock_guard lock(stateMutex);
    const TimedActivation record{path, familyName, mode, now, expiry};
    timedActivations[path] = record;
    // The record is stored under the path as given and under its normalized key, so a lookup by
    // either spelling finds it directly. Code that changes or removes a record therefore has to
    // reach both entries.
    const std::string key = normalizePathKey(path);
    if (!key.empty() && key != path)
        timedActivations[key] = record;
    saveTimedActivations();
    return true;
}

void FontActivator::checkExpiredTimedActivations(std::vector<std::string>& expired)
{
    const int64_t now = nowSeconds();
    std::vector<std::string> due;
    {
        // The due keys are copied under the lock and handled after it is released: the map is not
        // erased from while it is being walked, and deactivateFont runs without this lock held.
        std::lock_guard lock(stateMutex);
        for (const auto& [mapKey, record] : timedActivations)
            if (record.expiresAt != 0 && record.expiresAt <= now)
                due.push_back(mapKey);
    }
    for (const auto& mapKey : due) {
        std::string error;
        deactivateFont(mapKey, error);
        expired.push_back(mapKey);
        std::lock_guard lock(stateMutex);
        timedActivations.erase(mapKey);
        const std::string key = normalizePathKey(mapKey);
        if (key != mapKey)
            timedActivations.erase(key);
    }
    if (!due.empty())
        saveTimedActivations();
}

void FontActivator::extendTimedActivation(const std::string& path, uint32_t seconds)
{
    std::lock_guard lock(stateMutex);
    const int64_t now = nowSeconds();
    const std::string key = normalizePathKey(path);
    bool changed = false;
    // Walks the whole map instead of stopping at the first hit, because both entries of a font
    // have to move together.
    for (auto& [mapKey, record] : timedActivations) {
        if (mapKey != path && normalizePathKey(mapKey) != key)
            continue;
        // Time is added to the later of the old end and now. With now at 4000 and 600 seconds, an
        // end of 5000 becomes 5600, while an end of 3000, already past, becomes 4600.
        const uint64_t base = std::max(static_cast<uint64_t>(record.expiresAt), static_cast<uint64_t>(now));
        record.expiresAt = static_cast<int64_t>(base + seconds);
        changed = true;
    }
    if (changed)
        saveTimedActivations();
}

bool FontActivator::getTimedActivation(const std::string& path, TimedActivation& out)
{
    std::lock_guard lock(stateMutex);
    if (const auto it = timedActivations.find(path); it != timedActivations.end()) {
        out = it->second;
        return true;
    }
    const std::string key = normalizePathKey(path);
    if (key.empty())
        return false;
    if (const auto it = timedActivations.find(key); it != timedActivations.end()) {
        out = it->second;
        return true;
    }
    // Last resort after the two direct lookups: compares normalized forms, for a record stored
    // under another spelling of the path.
    for (const auto& [mapKey, record] : timedActivations) {
        if (normalizePathKey(mapKey) == key || normalizePathKey(record.filePath) == key) {
            out = record;
            return true;
        }
    }
    return false;
}

bool FontActivator::getTimedActivationByFamily(const std::string& familyName, TimedActivation& out)
{
    if (familyName.empty())
        return false;
    const std::string wanted = lowerAscii(familyName);
    std::lock_guard lock(stateMutex);
    for (const auto& [mapKey, record] : timedActivations) {
        // Case is ignored, and records without a family name are passed over. If several files
        // share the family, the first one met in the map is returned.
        if (!record.familyName.empty() && lowerAscii(record.familyName) == wanted) {
            out = record;
            return true;
        }
    }
    return false;
}

std::vector<TimedActivation> FontActivator::getTimedActivations()
{
    std::lock_guard lock(stateMutex);
    std::vector<TimedActivation> result;
    std::unordered_set<std::string> seen;
    // Both entries of a font carry the same filePath, so its normalized form lets just one of them
    // through.
    for (const auto& [mapKey, record] : timedActivations)
        if (seen.insert(normalizePathKey(record.filePath)).second)
            result.push_back(record);
    return result;
}

void FontActivator::makeTimedActivationPermanent(const std::string& path)
{
    std::lock_guard lock(stateMutex);
    const std::string key = normalizePathKey(path);
    for (auto it = timedActivations.begin(); it != timedActivations.end();)
        it = (it->first == path || normalizePathKey(it->first) == key) ? timedActivations.erase(it)
                                                                       : std::next(it);
    // With the timed records gone, the path joins the saved active fonts, and both state files are
    // written under the same lock.
    persistedPaths.insert(path);
    saveActiveFonts();
    saveTimedActivations();
}

// Drops the timed records under either spelling but does not deactivate the font or touch
// persistedPaths.
void FontActivator::removeTimedActivation(const std::string& path)
{
    std::lock_guard lock(stateMutex);
    const std::string key = normalizePathKey(path);
    for (auto it = timedActivations.begin(); it != timedActivations.end();)
        it = (it->first == path || normalizePathKey(it->first) == key) ? timedActivations.erase(it)
                                                                       : std::next(it);
    saveTimedActivations();
}
