/*
 * Turns the JSON report of a host application into a bounded structure and derives the host's
 * names from it. The parser checks nesting, reads the font list in its current or older layout and
 * then the host and document. From the parsed report, reportHostName settles which application
 * sent it and missingHostDisplayName makes that name uniform; the display name then gives the
 * short application type and the start of the signature. The functions share no state, and their
 * keyword tests ignore ASCII case.
 */
#include "connectors/MissingFontsReport.h"

#include "connectors/PeerText.h"
#include "platform/AsciiText.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace Kernova::Connectors {

namespace {

using Json = nlohmann::json;

using Kernova::Text::lowerAscii;

bool contains(std::string_view text, std::string_view part)
{
    return text.find(part) != std::string_view::npos;
}

// A string member, or empty when absent or of another type.
std::string text(const Json& object, const char* key)
{
    const auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Sets `cut` when it shortens and never clears it, so one flag can gather the result of many
// calls. A name of exactly 256 bytes stays whole.
std::string boundedName(std::string value, bool& cut)
{
    if (value.size() <= kMaxReportedNameBytes)
        return value;
    cut = true;
    return truncateUtf8(value, kMaxReportedNameBytes);
}

}  // namespace

// The verdict starts as Unparsable, so the early returns need not set it.
ParsedMissingFontsReport parseMissingFontsReport(std::string_view textIn)
{
    ParsedMissingFontsReport parsed;
    // Depth is not a concern for the members read here, but a deeply nested
    // document costs stack in the parser: refuse it before parsing.
    int depth = 0;
    // 64 open levels pass; the bracket that would open the 65th ends the parse as Unparsable.
    for (char c : textIn) {
        if (c == '[' || c == '{') {
            if (++depth > 64)
                return parsed;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    // With exceptions switched off, malformed text gives a discarded value, which is not an object
    // either, so one test covers both.
    const Json root = Json::parse(textIn, nullptr, false);
    if (!root.is_object())
        return parsed;

    MissingFontsReport& report = parsed.report;
    // Only an explicit boolean false counts as failure; a missing member or one of another type
    // reads as success.
    const auto successIt = root.find("success");
    report.success = successIt == root.end() || !successIt->is_boolean() || successIt->get<bool>();

    const auto fontsIt = root.find("fonts");
    const auto legacyIt = root.find("missing_fonts");
    // The older list is used only when "fonts" is absent. With "fonts": null the report still
    // counts as having fonts, but no list is read.
    const bool legacy = fontsIt == root.end() && legacyIt != root.end() && legacyIt->is_array();
    report.hasFonts = fontsIt != root.end() || legacy;
    const Json* list = nullptr;
    if (fontsIt != root.end() && fontsIt->is_array())
        list = &*fontsIt;
    else if (legacy)
        list = &*legacyIt;
    if (list) {
        for (const Json& element : *list) {
            // Tested before the element is read, so exactly 1000 kept fonts leave the flag clear
            // and one further element sets it.
            if (report.fonts.size() == kMaxReportedFonts) {
                report.fontsCut = true;
                break;
            }
            // Elements that are not objects are dropped and do not count towards the limit.
            if (!element.is_object())
                continue;
            MissingFontEntry entry;
            // The older layout also accepts the short keys and lets the family stand in for the
            // PostScript name: {"family": "Inter"} gives "Inter" for both. The current layout
            // leaves absent names empty.
            if (legacy) {
                entry.familyName = text(element, "familyName");
                if (entry.familyName.empty())
                    entry.familyName = text(element, "family");
                entry.styleName = text(element, "styleName");
                if (entry.styleName.empty())
                    entry.styleName = text(element, "style");
                entry.postscriptName = text(element, "postscriptName");
                if (entry.postscriptName.empty())
                    entry.postscriptName = entry.familyName;
            } else {
                entry.familyName = text(element, "familyName");
                entry.styleName = text(element, "styleName");
                entry.postscriptName = text(element, "postscriptName");
            }
            // Bounding comes after the fallbacks, so a family copied into the PostScript name is
            // bounded too.
            entry.familyName = boundedName(std::move(entry.familyName), report.namesCut);
            entry.styleName = boundedName(std::move(entry.styleName), report.namesCut);
            entry.postscriptName = boundedName(std::move(entry.postscriptName), report.namesCut);
            report.fonts.push_back(std::move(entry));
        }
    }
    // Both conditions are needed: "success" false with an empty "fonts" list is still accepted.
    // Host and title are not yet read here and stay empty.
    if (!report.success && !report.hasFonts) {
        parsed.verdict = ReportVerdict::InspectionFailed;
        return parsed;
    }

    report.host = text(root, "host");
    if (report.host.empty())
        report.host = text(root, "hostApp");
    report.documentTitle = text(root, "documentTitle");
    if (report.documentTitle.empty())
        report.documentTitle = text(root, "document");
    // A local flag, so a shortened host does not set namesCut, which speaks of font names only.
    bool cut = false;
    report.host = boundedName(std::move(report.host), cut);
    report.documentTitle = truncateUtf8(report.documentTitle, 1024);
    parsed.verdict = ReportVerdict::Accepted;
    return parsed;
}

// The sender and the live connections are consulted only while the host is still empty; a host
// named in the report wins.
std::string reportHostName(const MissingFontsReport& report, std::string_view sender, HostPresence presence)
{
    std::string host = report.host;
    // An exact comparison: "InDesign" is not changed here and is returned as reported.
    if (host == "indesign")
        return "Adobe InDesign";
    if (host.empty() && !sender.empty()) {
        // The first keyword found decides, so a sender holding both "photoshop" and "affinity"
        // becomes Adobe Photoshop.
        const std::string s = lowerAscii(sender);
        if (contains(s, "illustrator"))
            host = "Adobe Illustrator";
        else if (contains(s, "photoshop"))
            host = "Adobe Photoshop";
        else if (contains(s, "indesign"))
            host = "Adobe InDesign";
        else if (contains(s, "aftereffects") || contains(s, "after effects"))
            host = "Adobe After Effects";
        else if (contains(s, "corel"))
            host = "CorelDRAW";
        else if (contains(s, "affinity"))
            host = "Affinity";
        else if (contains(s, "drawvane"))
            host = "Drawvane";
    }
    // Also reached when the sender held no known keyword. Affinity goes before Drawvane when both
    // are present, and with neither the result stays empty.
    if (host.empty()) {
        if (presence.affinity)
            host = "Affinity";
        else if (presence.drawvane)
            host = "Drawvane";
    }
    return host;
}

// Version suffixes vanish for the three uniform names: "Adobe InDesign 2024" becomes "Adobe
// InDesign". Other names, Photoshop's included, come back as they were.
std::string missingHostDisplayName(const std::string& host, const std::string& connectedHostName)
{
    std::string name = !host.empty() ? host : !connectedHostName.empty() ? connectedHostName : "Creative Application";
    const std::string l = lowerAscii(name);
    if (contains(l, "corel"))
        return "CorelDRAW";
    if (contains(l, "illustrator"))
        return "Adobe Illustrator";
    if (contains(l, "indesign"))
        return "Adobe InDesign";
    return name;
}

// Illustrator has no test of its own; it gets "ai" from the final return, as unknown names do.
std::string appTypeOfHostName(std::string_view displayName)
{
    const std::string l = lowerAscii(displayName);
    if (contains(l, "photoshop"))
        return "ps";
    if (contains(l, "indesign"))
        return "id";
    if (contains(l, "after effects") || contains(l, "aftereffects"))
        return "ae";
    if (contains(l, "affinity"))
        return "affinity";
    if (contains(l, "drawvane"))
        return "drawvane";
    if (contains(l, "figma"))
        return "figma";
    if (contains(l, "corel"))
        return "corel";
    return "ai";
}

// Gives the same type as appTypeOfHostName for a text with one keyword; only the order differs. A
// text with both "affinity" and "photoshop" is "affinity" here and "ps" there, so a new keyword
// belongs in both.
std::string appTypeOfHostTag(std::string_view tagOrName)
{
    const std::string l = lowerAscii(tagOrName);
    if (contains(l, "affinity"))
        return "affinity";
    if (contains(l, "drawvane"))
        return "drawvane";
    if (contains(l, "photoshop"))
        return "ps";
    if (contains(l, "indesign"))
        return "id";
    if (contains(l, "after effects") || contains(l, "aftereffects"))
        return "ae";
    if (contains(l, "figma"))
        return "figma";
    if (contains(l, "corel"))
        return "corel";
    return "ai";
}

// Fonts are joined in report order, so the same fonts in another order give another signature. An
// example is "Affinity::Poster::Inter-Bold:Inter:Bold".
std::string missingFontsSignature(const std::string& displayName, const MissingFontsReport& report)
{
    std::string signature = displayName + "::" + report.documentTitle;
    for (const MissingFontEntry& font : report.fonts)
        signature += "::" + font.postscriptName + ":" + font.familyName + ":" + font.styleName;
    return signature;
}

}  // namespace Kernova::Connectors
