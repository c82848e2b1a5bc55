/*
 * Builds the request lines sent to Drawvane and turns what comes back into plain structs. Received
 * bytes pass through JsonLineBuffer, which yields whole lines; parseDrawvaneReply() reads a line's
 * id and outcome, and parseDrawvaneDocumentFonts() reads the fonts it lists. The latter hands
 * entries to a Collector, which writes into the result by reference until a limit is reached. The
 * report functions then turn that result into a signature and a JSON report. Apart from the
 * buffer's unfinished line, nothing is kept between calls.
 */
#include "connectors/DrawvaneWire.h"

#include "connectors/PeerText.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <climits>
#include <set>

namespace Kernova::Connectors {
namespace {

using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;

// The replace handler writes U+FFFD for invalid UTF-8; with the default handler dump() would
// throw.
std::string dumpCompact(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

const Json* member(const Json& object, const char* key)
{
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

// A string member, or empty when absent or of another type.
std::optional<std::string> stringMember(const Json& object, const char* key)
{
    const Json* value = member(object, key);
    if (!value || !value->is_string())
        return std::nullopt;
    return truncateUtf8(value->get<std::string>(), kMaxReportedNameBytes);
}

// A boolean true in "missing" is enough; otherwise the status decides. The comparison is exact, so
// "Missing" does not count.
bool flaggedMissing(const Json& entry)
{
    const Json* missing = member(entry, "missing");
    if (missing && missing->is_boolean() && missing->get<bool>())
        return true;
    const std::string status = stringMember(entry, "status").value_or(std::string());
    return status == "missing" || status == "substitute";
}

// Holds references only: the availability function and the result must outlive the collector.
struct Collector {
    const FontAvailability& isAvailable;
    DrawvaneDocumentFonts& out;
    std::set<std::string> seen;
    std::size_t examined = 0;

    // Asked before each item, so reaching a limit exactly is no cut: if the font limit is not met
    // first, 20000 entries are all read and only a 20001st sets the flag.
    bool full() const { return out.missing.size() >= kMaxReportedFonts || examined >= kMaxDrawvaneFontEntries; }

    void add(const std::string& family, const std::string& style, const std::string& postscript)
    {
        // Family and style alone form the key; of two entries that differ only in PostScript name,
        // the first is kept.
        if (!seen.insert(family + "::" + style).second)
            return;
        out.missing.push_back({family, style, postscript});
    }

    void entry(const Json& font)
    {
        // Counted before the checks, so malformed and unflagged entries use up the limit too.
        ++examined;
        if (!font.is_object() || !flaggedMissing(font))
            return;
        const std::string family = stringMember(font, "family").value_or(std::string());
        // The default replaces an absent or non-string member only; a style sent as "" stays
        // empty.
        const std::string style = stringMember(font, "style").value_or("Regular");
        const std::string postscript = stringMember(font, "postscript").value_or(family);
        if (!family.empty() && !isAvailable(family, style, postscript))
            add(family, style, postscript);
    }

    void node(const Json& node)
    {
        ++examined;
        if (!node.is_object())
            return;
        const std::string kind = stringMember(node, "kind").value_or(std::string());
        // A node of another kind is still read when it has a "fontFamily" or "font" member.
        if (kind != "Type" && kind != "Text" && !member(node, "fontFamily") && !member(node, "font"))
            return;
        if (!flaggedMissing(node))
            return;
        std::string family = stringMember(node, "fontFamily").value_or(stringMember(node, "family").value_or(""));
        const std::string style = stringMember(node, "fontStyle").value_or(stringMember(node, "style").value_or("Regular"));
        std::string postscript =
            stringMember(node, "postscript").value_or(stringMember(node, "postscriptName").value_or(""));
        // Reached when neither family member was a string, or the one taken was empty.
        if (family.empty())
            family = stringMember(node, "font").value_or(std::string());
        if (family.empty())
            return;
        if (isAvailable(family, style, postscript))
            return;
        // Filled in after the availability check, which therefore sees the PostScript name as the
        // node gave it, possibly empty. entry() passes the family there instead.
        if (postscript.empty())
            postscript = family;
        add(family, style, postscript);
    }
};

}  // namespace

// Json sorts its keys and OrderedJson keeps insertion order. Id 7, method "text.fonts" and
// {"b":1,"a":2} give {"id":7,"method":"text.fonts","params":{"a":2,"b":1}} and an LF. Newlines
// inside strings are escaped by dump(), so the LF at the end is the only one.
std::string drawvaneRequestLine(long long id, std::string_view method, std::string_view paramsJson)
{
    Json params = Json::parse(paramsJson, nullptr, false);
    if (params.is_discarded())
        params = Json::object();
    OrderedJson request;
    request["id"] = id;
    request["method"] = std::string(method);
    // Inner objects keep the sorted order of their plain form.
    request["params"] = OrderedJson::parse(dumpCompact(params));
    return request.dump(-1, ' ', false, OrderedJson::error_handler_t::replace) + "\n";
}

std::string drawvaneExecuteParams(std::string_view command, std::string_view innerParamsJson)
{
    // Parsed so that the parameters are embedded as a JSON value, not as a quoted string; text
    // that does not parse becomes {}.
    Json inner = Json::parse(innerParamsJson, nullptr, false);
    if (inner.is_discarded())
        inner = Json::object();
    return dumpCompact(Json{{"command", std::string(command)}, {"params", inner}});
}

std::string drawvaneSetStyleParams(std::string_view family, std::string_view style, std::string_view postscript)
{
    Json params = Json::object();
    // The same value goes out under each spelling, so a receiver that knows just one of them finds
    // it.
    for (const char* key : {"font", "family", "fontFamily", "font_family"})
        params[key] = std::string(family);
    // An empty style or PostScript name leaves its keys out instead of sending empty strings.
    if (!style.empty())
        for (const char* key : {"style", "fontStyle", "font_style"})
            params[key] = std::string(style);
    if (!postscript.empty())
        for (const char* key : {"postscript", "postscriptName"})
            params[key] = std::string(postscript);
    return dumpCompact(params);
}

std::string drawvaneSetPropsParams(std::string_view family, std::string_view style)
{
    Json params = Json::object();
    for (const char* key : {"font", "fontFamily", "font_family", "family"})
        params[key] = std::string(family);
    if (!style.empty())
        for (const char* key : {"fontStyle", "font_style", "style"})
            params[key] = std::string(style);
    return dumpCompact(params);
}

std::optional<DrawvaneReply> parseDrawvaneReply(std::string_view line)
{
    const Json root = Json::parse(line, nullptr, false);
    if (root.is_discarded() || !root.is_object())
        return std::nullopt;
    const Json* id = member(root, "id");
    // 2 passes, while 2.0 is a floating-point number and "2" a string, so both are refused.
    if (!id || !(id->is_number_integer()))
        return std::nullopt;
    DrawvaneReply reply;
    // Non-negative integers are parsed as unsigned and may exceed long long: 18446744073709551615
    // is clamped to 9223372036854775807 instead of wrapping to -1.
    reply.id = id->is_number_unsigned()
                   ? static_cast<long long>(std::min<unsigned long long>(id->get<unsigned long long>(), LLONG_MAX))
                   : id->get<long long>();
    const Json* ok = member(root, "ok");
    // An absent or non-boolean "ok" reads as a failed reply.
    reply.ok = ok && ok->is_boolean() && ok->get<bool>();
    reply.error = stringMember(root, "error").value_or(std::string());
    return reply;
}

std::optional<DrawvaneDocumentFonts> parseDrawvaneDocumentFonts(std::string_view line,
                                                               const FontAvailability& isAvailable)
{
    const Json root = Json::parse(line, nullptr, false);
    if (root.is_discarded())
        return std::nullopt;
    DrawvaneDocumentFonts out;
    Collector collect{isAvailable, out, {}, 0};
    // Two shapes are accepted: an array of font entries, which keeps the default title, or an
    // object with a title, nodes and layers.
    const Json* result = root.is_object() ? member(root, "result") : nullptr;
    if (result && result->is_array())
        for (const Json& font : *result) {
            if (collect.full()) {
                out.cut = true;
                break;
            }
            collect.entry(font);
        }
    if (!result || !result->is_object())
        return out;
    if (const std::optional<std::string> title = stringMember(*result, "title"))
        out.title = *title;
    else if (const std::optional<std::string> name = stringMember(*result, "name"))
        out.title = *name;
    const Json* nodes = member(*result, "nodes");
    if (nodes && nodes->is_array())
        for (const Json& node : *nodes) {
            if (collect.full()) {
                out.cut = true;
                break;
            }
            collect.node(node);
        }
    const Json* layers = member(*result, "layers");
    if (layers && layers->is_array())
        for (const Json& layer : *layers) {
            if (collect.full()) {
                out.cut = true;
                break;
            }
            const Json* children = layer.is_object() ? member(layer, "children") : nullptr;
            if (!children || !children->is_array())
                continue;
            for (const Json& child : *children) {
                // This break leaves the children only. If another layer follows, the check at the
                // top of the outer loop ends that one too.
                if (collect.full()) {
                    out.cut = true;
                    break;
                }
                collect.node(child);
            }
        }
    return out;
}

// Two missing fonts in "Poster" give "Poster::2::Inter:Bold::Lora:Regular". PostScript names are
// left out, and the order of the fonts matters.
std::string drawvaneReportSignature(const DrawvaneDocumentFonts& fonts)
{
    std::string signature = fonts.title + "::" + std::to_string(fonts.missing.size());
    for (const MissingFontEntry& font : fonts.missing)
        signature += "::" + font.familyName + ":" + font.styleName;
    return signature;
}

std::string drawvaneReportJson(const DrawvaneDocumentFonts& fonts)
{
    Json list = Json::array();
    for (const MissingFontEntry& font : fonts.missing)
        list.push_back(
            {{"familyName", font.familyName}, {"styleName", font.styleName}, {"postscriptName", font.postscriptName}});
    const Json report = {{"documentTitle", fonts.title},
                         {"fonts", list},
                         {"host", "Drawvane"},
                         {"hostApp", "Drawvane"},
                         {"success", true}};
    return dumpCompact(report);
}

bool JsonLineBuffer::append(std::string_view bytes, std::vector<std::string>& lines)
{
    std::size_t start = 0;
    while (start < bytes.size()) {
        const std::size_t end = bytes.find('\n', start);
        const std::string_view part = bytes.substr(start, end == std::string_view::npos ? end : end - start);
        // Checked before copying, and without counting the LF: a line of exactly 8388608 bytes
        // passes, one byte more fails. On failure the lines already cut stay in `lines`, and the
        // rest of `bytes` is not read.
        if (m_buffer.size() + part.size() > kMaxDrawvaneLineBytes)
            return false;
        m_buffer.append(part);
        if (end == std::string_view::npos)
            break;
        // After "ab\ncd" the line is "ab" and "cd" waits; a following "e\n" completes "cde". The
        // clear() is needed because a moved-from string has an unspecified value.
        lines.push_back(std::move(m_buffer));
        m_buffer.clear();
        start = end + 1;
    }
    return true;
}

}  // namespace Kernova::Connectors
