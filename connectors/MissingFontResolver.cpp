/*
 * Matches the fonts a host application reports as missing against the library and activates the
 * best match when a switch allows it. A reported font is cleaned into a query, tested against the
 * system fonts, then ranked against the database's candidates; only a confident top score can lead
 * to an activation. It ends in the resolved and rebind lists, in the unresolved list, or, when
 * skipped, in none of them. Database, file and activation work goes through the callbacks in the
 * services, and nothing is kept between calls.
 */
#include "connectors/MissingFontResolver.h"

#include "connectors/PeerText.h"
#include "platform/AsciiText.h"

#include <algorithm>

namespace Kernova::Connectors {

namespace {

// Brings Windows paths into one spelling for a substring test: "C:\Windows\Fonts\A.ttf" becomes
// "c:/windows/fonts/a.ttf".
std::string lowerSlashed(std::string path)
{
    for (char& c : path) {
        if (c == '\\')
            c = '/';
        else
            c = Text::lowerAscii(c);
    }
    return path;
}

std::string orFallback(const std::string& value, const std::string& fallback)
{
    return value.empty() ? fallback : value;
}

}  // namespace

// Goes from the path text to the optional path service and last to the names. isSystemFontName is
// called unchecked, so it must be set.
bool isSystemFontCandidate(const FontNameMatch& candidate, const MissingFontResolverServices& services)
{
    const std::string path = lowerSlashed(candidate.filePath);
    // The slashes at both ends make these whole folder names: "d:/mywindows/fonts/x.ttf" does not
    // match.
    if (path.find("/windows/fonts/") != std::string::npos
        || path.find("/appdata/local/microsoft/windows/fonts/") != std::string::npos)
        return true;
    // The service gets the path as the database holds it, not the lower-cased copy.
    if (services.isOsManagedPath && services.isOsManagedPath(candidate.filePath))
        return true;
    return services.isSystemFontName(candidate.familyName) || services.isSystemFontName(candidate.postscriptName);
}

// Only log, isOsManagedPath and adobeSessionCopy may be left empty; the other callbacks are called
// unchecked, and an empty std::function throws. Skipped fonts enter no list, so resolved and
// unresolved together can hold fewer entries than the input.
MissingFontResolution resolveMissingFonts(const std::vector<MissingFontEntry>& fonts, const std::string& hostDisplayName,
                                          bool autoActivateMissing, const MissingFontResolverServices& services)
{
    auto log = [&services](const char* level, const std::string& message) {
        if (services.log)
            services.log(level, message);
    };
    MissingFontResolution result;
    // A name without a known keyword gives "ai", so "Creative Application" also counts as an Adobe
    // host below.
    const std::string appType = appTypeOfHostName(hostDisplayName);
    const std::string host = escapePeerText(hostDisplayName);
    const bool adobeHost = appType == "ai" || appType == "ps" || appType == "id";
    // Set before the loop, so it is valid even when no font was reported.
    result.autoActivationApplied = autoActivateMissing || services.isAutoActivateEnabled(appType);

    for (const MissingFontEntry& font : fonts) {
        // Every later test and log line uses the cleaned names, not the reported ones.
        const MissingFontQuery query = cleanMissingFontQuery(font.familyName, font.styleName, font.postscriptName);
        const std::string shown = escapePeerText(query.postscript) + " / " + escapePeerText(query.family);
        if (services.isSystemFontName(query.family) || services.isSystemFontName(query.postscript)) {
            log("INFO", "HostConnectorController: Skipping Windows system font '" + escapePeerText(query.family) + "' ("
                            + escapePeerText(query.postscript) + ").");
            continue;
        }
        // Only these two hosts skip a font that is already available. For other hosts it goes on
        // to the ranking and can be reported as "Already Active" with a rebind entry.
        if ((appType == "drawvane" || appType == "affinity")
            && services.isAlreadyAvailable(query.family, query.postscript, query.style)) {
            log("INFO", "HostConnectorController: Skipping '" + escapePeerText(query.family) + "' ("
                            + escapePeerText(query.postscript) + ") for " + host + " - font is already active.");
            continue;
        }

        const std::vector<ScoredCandidate> ranked =
            rankCandidates(query, services.findFontsByName(query.family, query.postscript, kCandidateLimit));
        // The ranking puts the highest score first, so the front decides. The comparison is
        // strict: 449 is not confident, 450 is.
        const bool confident = !ranked.empty() && ranked.front().score > kConfidentScoreFloor;
        if (confident) {
            const FontNameMatch& top = ranked.front().match;
            log("INFO", "HostConnectorController: Matched missing font '" + shown + "' -> '" + top.familyName + " "
                            + top.styleName + "' (score=" + std::to_string(ranked.front().score)
                            + ", path=" + top.filePath + ")");
            if (isSystemFontCandidate(top, services)) {
                log("INFO", "HostConnectorController: Skipping font '" + shown + "' because candidate (" + top.filePath
                                + ") is a Windows system font");
                continue;
            }
        } else {
            log("WARN", "HostConnectorController: No confident matching candidates in local library for missing font '"
                            + shown + "' (top score=" + std::to_string(ranked.empty() ? 0 : ranked.front().score)
                            + ")");
        }

        const bool perApp = services.isAutoActivateEnabled(appType);
        bool activationFailed = false;
        if ((autoActivateMissing || perApp) && confident) {
            // The first hit is the highest-ranked candidate whose file exists; a better match
            // whose file is gone is passed over.
            const auto chosen = std::find_if(ranked.begin(), ranked.end(), [&services](const ScoredCandidate& c) {
                return services.fileExists(c.match.filePath);
            });
            if (chosen != ranked.end()) {
                const FontNameMatch& c = chosen->match;
                // The library's names win; the query only fills the ones the database left blank.
                const std::string family = orFallback(c.familyName, query.family);
                const std::string style = orFallback(c.styleName, query.style);
                const std::string postscript = orFallback(c.postscriptName, query.postscript);
                // An active font is not activated again and stays out of the activated list, which
                // therefore holds only what this run switched on.
                const bool wasActive = services.isFontActive(c.filePath);
                bool usable = true;
                if (!wasActive) {
                    std::string error;
                    usable = services.activate(c.filePath, family, error);
                    if (usable)
                        result.activated.push_back({c.filePath, family, style});
                    else {
                        // No other candidate is tried after a failure; the font falls through to
                        // the unresolved entry.
                        activationFailed = true;
                        log("ERROR", "HostConnectorController: Could not activate '" + c.filePath + "' for missing font '"
                                         + shown + "': " + error);
                    }
                }
                if (usable) {
                    // The library file stands in for the copy when the host is not Adobe, the
                    // service is unset or it returns an empty path.
                    std::string adobePath = c.filePath;
                    if (adobeHost && services.adobeSessionCopy) {
                        const std::string copy = services.adobeSessionCopy(c.filePath);
                        if (!copy.empty())
                            adobePath = copy;
                    }
                    result.resolved.push_back(
                        {family, postscript, style, c.filePath, wasActive ? "Already Active" : "Active"});
                    result.rebind.push_back({family, postscript, style, c.filePath, adobePath});
                    continue;
                }
            }
        }

        // Reached without a usable font. The count is that of the candidates kept by the ranking,
        // not of the rows the database returned.
        UnresolvedMissingFont entry{query.family, query.postscript, query.style, {}, static_cast<int>(ranked.size())};
        // A failed activation takes precedence over the statuses chosen from the switches and the
        // ranking.
        if (activationFailed)
            entry.status = "Activation Failed";
        else if (autoActivateMissing && perApp)
            entry.status = !ranked.empty() && confident ? "Multiple Candidates Found" : "Not in Local Library";
        else
            entry.status = ranked.empty() ? "Not in Local Library" : "Manual Activation Mode";
        result.unresolved.push_back(std::move(entry));
    }
    return result;
}

}  // namespace Kernova::Connectors
