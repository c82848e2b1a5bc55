#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A design application's report of the fonts missing from its open document,
// as plug-ins and the control clients send it, read without trusting it:
// members of the wrong type count as absent, and the number of fonts and the
// length of every name are bounded.
namespace Kernova::Connectors {

struct MissingFontEntry {
    std::string familyName;
    std::string styleName;
    std::string postscriptName;
};

struct MissingFontsReport {
    std::string host;           // "host", else "hostApp"
    std::string documentTitle;  // "documentTitle", else "document"
    bool success = true;
    bool hasFonts = false;      // a "fonts" member (or the older "missing_fonts") was present
    std::vector<MissingFontEntry> fonts;
    bool fontsCut = false;      // more fonts than kMaxReportedFonts were sent
    bool namesCut = false;      // a name was longer than kMaxReportedNameBytes
};

constexpr std::size_t kMaxReportedFonts = 1000;
constexpr std::size_t kMaxReportedNameBytes = 256;

enum class ReportVerdict {
    Accepted,
    Unparsable,        // not a JSON object
    InspectionFailed,  // "success" false and no fonts
};

struct ParsedMissingFontsReport {
    ReportVerdict verdict = ReportVerdict::Unparsable;
    MissingFontsReport report;
};

ParsedMissingFontsReport parseMissingFontsReport(std::string_view text);

// What the controller knows about live connections when it names a host.
struct HostPresence {
    bool affinity = false;  // connected or running
    bool drawvane = false;
};

// The reporting host: the report's own, "indesign" spelled out, else named
// from the sender key, else from the live connections.
std::string reportHostName(const MissingFontsReport& report, std::string_view sender, HostPresence presence);
// The host's human name: CorelDRAW, Illustrator and InDesign names are made
// uniform; an empty host takes `connectedHostName`, else "Creative Application".
std::string missingHostDisplayName(const std::string& host, const std::string& connectedHostName);
// The short application type ("ps", "id", "ae", "affinity", "drawvane",
// "figma", "corel", else "ai") of a display name.
std::string appTypeOfHostName(std::string_view displayName);
// The short application type of a host tag or display name as the
// auto-activate switch writes it ("illustrator" -> "ai", ...).
std::string appTypeOfHostTag(std::string_view tagOrName);
// Display name, "::", document title, then "::ps:family:style" per font.
std::string missingFontsSignature(const std::string& displayName, const MissingFontsReport& report);

}  // namespace Kernova::Connectors
