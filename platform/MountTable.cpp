/*
 * Turns the text of a mount table into entries, and feeds the kernel's own table through the same
 * parser. Lines are split at blanks first and unescaped afterwards, so an escaped blank cannot
 * split a mount point. Nothing is cached: each request for the current mounts reads the table
 * again.
 */
#include "platform/MountTable.h"

#include <fstream>
#include <sstream>

namespace Kernova::Platform {

namespace {

// Octal escapes of the mount tables ("\040" for a blank).
std::string unescapeMountField(const std::string& field)
{
    std::string out;
    for (std::size_t i = 0; i < field.size(); ++i) {
        // Three characters must follow the backslash: in "a\040", i is 1 and 4 < 5 holds, so octal
        // 040 becomes 32, a blank. A shorter tail or a non-octal digit leaves the backslash as it
        // stands.
        if (field[i] == '\\' && i + 3 < field.size()) {
            const std::string digits = field.substr(i + 1, 3);
            if (digits.size() == 3 && digits.find_first_not_of("01234567") == std::string::npos) {
                out.push_back(char(std::stoi(digits, nullptr, 8)));
                i += 3;
                continue;
            }
        }
        out.push_back(field[i]);
    }
    return out;
}

}  // namespace

std::vector<MountEntry> mountTable(const std::string& text)
{
    std::vector<MountEntry> out;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        MountEntry entry;
        if (!(fields >> entry.device) || entry.device[0] == '#' || !(fields >> entry.point))
            continue;
        entry.device = unescapeMountField(entry.device);
        entry.point = unescapeMountField(entry.point);
        // A line without a third field is kept, with an empty type.
        fields >> entry.type;
        if (!entry.point.empty() && entry.point[0] == '/')
            out.push_back(std::move(entry));
    }
    return out;
}

std::vector<MountEntry> mountedNow()
{
    std::ifstream in("/proc/self/mounts", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return mountTable(text.str());
}

}  // namespace Kernova::Platform
