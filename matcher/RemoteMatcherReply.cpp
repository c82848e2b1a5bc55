/*
 * Turns the bytes of a service answer into match records, without throwing on malformed JSON. Size
 * and nesting are checked on the raw text before the parser runs. Each object in the list then
 * starts from the record's defaults, and the two read helpers overwrite a field only when the
 * value found is acceptable.
 */
#include "matcher/RemoteMatcherReply.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace Kernova::Matcher {

namespace {

// The deepest nesting of arrays and objects, found without parsing, so a
// hostile answer cannot drive the parser's recursion.
int nestingDepth(std::string_view text)
{
    int depth = 0;
    int deepest = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : text) {
        // Brackets inside a string do not nest, and a backslash shields the next character, so an
        // escaped quote does not end the string.
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            deepest = std::max(deepest, ++depth);
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return deepest;
}

void readInt(const nlohmann::json& match, const char* key, int low, int high, int& out)
{
    const auto it = match.find(key);
    if (it == match.end())
        return;
    // Unsigned is tested first because the library's integer test also accepts unsigned values:
    // read as signed, 18446744073709551615 would become -1 and give a score of 0 instead of 100.
    // The last clamp adds the lower bound for this branch, so a weight of 0 becomes 1.
    if (it->is_number_unsigned())
        out = int(std::min<uint64_t>(it->get<uint64_t>(), uint64_t(high)));
    else if (it->is_number_integer())
        out = int(std::clamp<int64_t>(it->get<int64_t>(), low, high));
    else
        return;
    out = std::clamp(out, low, high);
}

void readText(const nlohmann::json& match, const char* key, std::string& out)
{
    const auto it = match.find(key);
    if (it == match.end() || !it->is_string())
        return;
    const std::string& text = it->get_ref<const std::string&>();
    if (text.size() > kRemoteTextMaxLength)
        return;
    // The cast keeps UTF-8 bytes from 0x80 up out of this test; as signed chars they would be
    // negative and count as control characters.
    if (std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; }))
        return;
    out = text;
}

}  // namespace

std::vector<RemoteMatch> parseRemoteMatcherReply(std::string_view body, std::size_t maxMatches)
{
    std::vector<RemoteMatch> matches;
    if (body.size() > kRemoteReplyMaxBytes || nestingDepth(body) > kRemoteReplyMaxDepth)
        return matches;
    const nlohmann::json document = nlohmann::json::parse(body, nullptr, false);
    if (document.is_discarded() || !document.is_object())
        return matches;
    const auto list = document.find("matches");
    if (list == document.end() || !list->is_array())
        return matches;
    for (const nlohmann::json& entry : *list) {
        // The limit counts kept matches, so entries skipped below use up no place.
        if (matches.size() >= maxMatches)
            break;
        if (!entry.is_object())
            continue;
        RemoteMatch match;
        readInt(entry, "score", 0, 100, match.score);
        readInt(entry, "weight", 1, 1000, match.weight);
        readText(entry, "family", match.family);
        readText(entry, "subfamily", match.subfamily);
        readText(entry, "downloadUrl", match.downloadUrl);
        readText(entry, "filePath", match.filePath);
        readText(entry, "scoreFormatted", match.scoreFormatted);
        readText(entry, "format", match.format);
        readText(entry, "category", match.category);
        readText(entry, "matchedChars", match.matchedChars);
        if (match.family.empty())
            continue;
        matches.push_back(std::move(match));
    }
    return matches;
}

}  // namespace Kernova::Matcher
