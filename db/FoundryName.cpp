#include "db/FoundryName.h"

#include "platform/AsciiText.h"

#include <regex>

namespace Kernova {

namespace {

bool inTrimSet(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '"' || c == '\'';
}

bool startsWith(std::string_view s, std::string_view prefix)
{
    // substr clamps to the length of the text, so a text shorter than the prefix compares unequal
    // instead of failing.
    return s.substr(0, prefix.size()) == prefix;
}

const std::regex& companyForm()
{
    static const std::regex re(
        R"([\s,\.]+(Corporation|Corp|Incorporated|Inc|Company|Co|LLC|L\.L\.C\.|Ltd|Limited|GmbH|S\.A\.|S\.L\.|B\.V\.)\.?$)",
        std::regex::ECMAScript | std::regex::icase);
    return re;
}

const std::regex& tradeWord()
{
    static const std::regex re(R"([\s,\.]+(Typography|Systems)\.?$)", std::regex::ECMAScript | std::regex::icase);
    return re;
}

}  // namespace

std::string normalizeFoundryName(std::string_view raw)
{
    std::size_t begin = 0;
    std::size_t end = raw.size();
    while (begin < end && inTrimSet(raw[begin]))
        ++begin;
    while (end > begin && inTrimSet(raw[end - 1]))
        --end;
    if (begin == end)
        return {};
    std::string t(raw.substr(begin, end - begin));
    // The limit counts bytes after trimming: 60 pass, 61 give an empty name.
    if (t.size() > 60)
        return {};
    for (std::string_view p : {"Digitized data", "Copyright", "(C)", "(c)"})
        if (startsWith(t, p))
            return {};

    const std::string l = Text::lowerAscii(t);
    auto has = [&](std::string_view w) { return l.find(w) != std::string::npos; };

    if (has("microsoft"))
        return "Microsoft";
    if (has("adobe") && !has("illustrator"))
        return "Adobe";
    // Has to come before the plain "monotype" check, which would match this text too.
    if (has("agfa monotype"))
        return "Agfa Monotype";
    if (has("monotype"))
        return "Monotype";
    if (has("linotype"))
        return "Linotype";
    if (has("google"))
        return "Google";
    if (has("apple"))
        return "Apple";
    if (has("urw"))
        return "URW Type Foundry";
    if (has("bitstream"))
        return "Bitstream";
    // The short form must be the whole text, since its letters also occur inside words such as
    // "kitchen".
    if (has("international typeface") || l == "itc")
        return "ITC";
    if (has("dalton maag"))
        return "Dalton Maag";
    if (has("font bureau"))
        return "The Font Bureau";
    if (has("berthold"))
        return "Berthold";
    if (has("ascender"))
        return "Ascender";
    if (has("hoefler"))
        return "Hoefler&Co.";

    if (startsWith(t, "The ") || startsWith(t, "the "))
        t.erase(0, 4);
    // The company form goes first because it keeps the trade word away from the end anchor: "The
    // Acme Systems, Inc." is by now "Acme Systems, Inc.", then becomes "Acme Systems", then
    // "Acme".
    t = std::regex_replace(t, companyForm(), "");
    t = std::regex_replace(t, tradeWord(), "");
    std::size_t keep = t.size();
    auto trailing = [](char c) {
        return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == ',' || c == '.' || c == '-';
    };
    while (keep > 0 && trailing(t[keep - 1]))
        --keep;
    if (keep == 0)
        return t;  // made only of such characters: returned unchanged
    t.resize(keep);
    return t;
}

}  // namespace Kernova
