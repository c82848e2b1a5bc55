/*
 * Recognises design applications by executable name, first bringing each name to one spelling
 * through tableName(). classifyRunningHosts() turns a whole process list into flags, while
 * foregroundHostOf() names one process and also knows the Adobe programs, which have no flag. Both
 * hold their own copy of the name table, so a new executable name has to be added to each. No
 * state is kept between calls.
 */
#include "connectors/HostProcessTable.h"

#include "platform/AsciiText.h"

#include <algorithm>
#include <array>

namespace Kernova::Connectors {

namespace {

using Kernova::Text::lowerAscii;

// The size test comes first because text.size() - suffix.size() would wrap round for a text
// shorter than the suffix.
bool endsWith(const std::string& text, const std::string& suffix)
{
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// The name as the table compares it: lower case, and with ".exe" added to a
// native program's name so "drawvane" meets "drawvane.exe".
std::string tableName(const std::string& name)
{
    const std::string l = lowerAscii(name);
    return endsWith(l, ".exe") ? l : l + ".exe";
}

bool contains(const std::string& text, const char* part)
{
    return text.find(part) != std::string::npos;
}

std::string withYear(const char* base, const std::string& fullPath)
{
    // The first year in this order that occurs anywhere in the path wins, folders included:
    // "/apps/Adobe Illustrator 2024/Illustrator.exe" gives "Adobe Illustrator 2024". A path with
    // none of them leaves the name without a year.
    for (const char* year : {"2026", "2025", "2024", "2023"})
        if (contains(fullPath, year))
            return std::string(base) + " " + year;
    return base;
}

}  // namespace

RunningHostProcesses classifyRunningHosts(const std::vector<std::string>& processNames)
{
    RunningHostProcesses running;
    // Flags are only ever set, so duplicates and the order of the names do not matter, and an
    // empty list leaves all four false.
    for (const std::string& name : processNames) {
        const std::string key = tableName(name);
        if (key == "designer.exe" || key == "photo.exe" || key == "publisher.exe" || key == "affinity.exe"
            || contains(name, "Affinity") || contains(name, "affinity"))
            running.affinity = true;
        else if (key == "coreldrw.exe" || key == "corelpp.exe")
            running.corel = true;
        else if (key == "drawvane.exe" || contains(name, "Drawvane") || contains(name, "drawvane"))
            running.drawvane = true;
        else if (key == "figma.exe" || key == "figma_agent.exe")
            running.figma = true;
    }
    return running;
}

std::optional<ForegroundHost> foregroundHostOf(const std::string& processName, const std::string& fullPath)
{
    const std::string key = tableName(processName);
    if (key == "illustrator.exe")
        return ForegroundHost{"illustrator", withYear("Adobe Illustrator", fullPath)};
    if (key == "photoshop.exe")
        return ForegroundHost{"photoshop", withYear("Adobe Photoshop", fullPath)};
    if (key == "indesign.exe")
        return ForegroundHost{"indesign", withYear("Adobe InDesign", fullPath)};
    if (key == "afterfx.exe")
        return ForegroundHost{"aftereffects", "Adobe After Effects"};
    // The key is in lower case here, and the product words are tried before the general name:
    // "Affinity Photo 2.exe" becomes "affinity photo 2.exe" and gives "Affinity Photo", while
    // plain "affinity.exe" falls through to "Serif Affinity".
    if (key == "affinity.exe" || contains(key, "affinity")) {
        if (contains(key, "designer"))
            return ForegroundHost{"affinity", "Affinity Designer"};
        if (contains(key, "photo"))
            return ForegroundHost{"affinity", "Affinity Photo"};
        if (contains(key, "publisher"))
            return ForegroundHost{"affinity", "Affinity Publisher"};
        return ForegroundHost{"affinity", "Serif Affinity"};
    }
    if (key == "designer.exe")
        return ForegroundHost{"affinity", "Affinity Designer"};
    if (key == "photo.exe")
        return ForegroundHost{"affinity", "Affinity Photo"};
    if (key == "publisher.exe")
        return ForegroundHost{"affinity", "Affinity Publisher"};
    if (key == "coreldrw.exe" || key == "corelpp.exe")
        return ForegroundHost{"corel", "CorelDRAW"};
    if (key == "figma.exe" || key == "figma_agent.exe")
        return ForegroundHost{"figma", "Figma"};
    if (key == "drawvane.exe" || contains(key, "drawvane"))
        return ForegroundHost{"drawvane", "Drawvane"};
    return std::nullopt;
}

}  // namespace Kernova::Connectors
