#include "db/SearchRule.h"

namespace Kernova {

namespace {

bool isWordByte(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c >= 0x80;
}

}  // namespace

bool holdsWholeWord(std::string_view text, std::string_view word)
{
    if (word.empty())
        return false;
    for (std::size_t at = text.find(word); at != std::string_view::npos; at = text.find(word, at + 1)) {
        const std::size_t end = at + word.size();
        // A word that itself starts or ends with a letter needs a boundary
        // there; one that starts with a blank or a sign brings its own.
        const bool openBefore = at == 0 || !isWordByte(static_cast<unsigned char>(text[at - 1]))
                                || !isWordByte(static_cast<unsigned char>(word.front()));
        const bool openAfter = end == text.size() || !isWordByte(static_cast<unsigned char>(text[end]))
                               || !isWordByte(static_cast<unsigned char>(word.back()));
        if (openBefore && openAfter)
            return true;
    }
    return false;
}

std::string_view classificationName(int classification)
{
    static constexpr std::string_view kNames[] = {"Serif",       "Sans-Serif", "Slab Serif",
                                                  "Script",      "Blackletter", "Monospace",
                                                  "Handwritten", "Decorative", "Dingbats & Ornaments"};
    if (classification < 0 || classification > 8)
        return {};
    return kNames[classification];
}

}  // namespace Kernova
