#pragma once

#include "connectors/ConnectorMessages.h"
#include "connectors/MissingFontMatch.h"
#include "connectors/MissingFontsReport.h"

#include <functional>
#include <string>
#include <vector>

// Finds the fonts a design application misses in the library and, when the
// switches allow, activates the best match of each. Plain C++ over the
// services it is given; runs on a pool thread.
namespace Kernova::Connectors {

struct MissingFontResolverServices {
    std::function<std::vector<FontNameMatch>(const std::string& family, const std::string& postscript, int limit)>
        findFontsByName;
    std::function<bool(const std::string& name)> isSystemFontName;
    std::function<bool(const std::string& family, const std::string& postscript, const std::string& style)>
        isAlreadyAvailable;
    // Fonts that belong to the operating system (its font folders).
    std::function<bool(const std::string& path)> isOsManagedPath;
    std::function<bool(const std::string& path)> fileExists;
    std::function<bool(const std::string& path)> isFontActive;
    // Loads and activates the file and registers its family; false with the
    // activator's error.
    std::function<bool(const std::string& path, const std::string& family, std::string& error)> activate;
    // The temporary copy for the Adobe hosts: its path, or empty.
    std::function<std::string(const std::string& path)> adobeSessionCopy;
    std::function<bool(const std::string& appType)> isAutoActivateEnabled;
    std::function<void(const std::string& level, const std::string& message)> log;
};

struct ResolvedMissingFont {
    std::string familyName;
    std::string postscriptName;
    std::string styleName;
    std::string filePath;
    std::string status;  // "Active" or "Already Active"
};

struct UnresolvedMissingFont {
    std::string familyName;
    std::string postscriptName;
    std::string styleName;
    std::string status;  // "Not in Local Library", "Manual Activation Mode", "Multiple Candidates Found",
                         // "Activation Failed"
    int candidateCount = 0;
};

struct ActivatedMissingFont {
    std::string filePath;
    std::string familyName;
    std::string styleName;
};

struct MissingFontResolution {
    std::vector<ResolvedMissingFont> resolved;
    std::vector<UnresolvedMissingFont> unresolved;
    std::vector<RebindFont> rebind;
    std::vector<ActivatedMissingFont> activated;
    // Whether auto-activation applied: the run's switch or the host
    // application's own.
    bool autoActivationApplied = false;
};

constexpr int kCandidateLimit = 30;

MissingFontResolution resolveMissingFonts(const std::vector<MissingFontEntry>& fonts, const std::string& hostDisplayName,
                                          bool autoActivateMissing, const MissingFontResolverServices& services);

// The Windows-font test of a candidate: its path in a system font folder, or
// a family or PostScript name of the system's own fonts.
bool isSystemFontCandidate(const FontNameMatch& candidate, const MissingFontResolverServices& services);

}  // namespace Kernova::Connectors
