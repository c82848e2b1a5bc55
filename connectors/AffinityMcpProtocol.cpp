/*
 * Builds the JSON-RPC bodies and JavaScript sources sent to Affinity's server, and turns its
 * replies into a report of fonts that are not installed. On the way out, a script becomes the
 * argument of a tool call, and that call becomes the params of a request body. On the way back,
 * parseMcpMessage lifts the tool's text out of a reply, parseAffinityDocumentFonts reads the
 * listing inside it, and the signature and the report JSON are made from that result. The
 * functions share no state, so matching reply ids to requests is left to the caller.
 */
#include "connectors/AffinityMcpProtocol.h"

#include "connectors/PeerText.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <climits>

namespace Kernova::Connectors {
namespace {

using Json = nlohmann::json;

// Changes A to Z only, so the bytes of multi-byte UTF-8 characters pass through untouched and the
// result does not depend on the locale.
std::string lowerAscii(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

bool containsAny(const std::string& text, std::initializer_list<std::string_view> needles)
{
    for (std::string_view needle : needles)
        if (text.find(needle) != std::string::npos)
            return true;
    return false;
}

// A member's string, or empty when absent or of another type.
std::string stringMember(const Json& object, const char* key)
{
    const auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

std::string boundedName(const std::string& text) { return truncateUtf8(text, kMaxReportedNameBytes); }

// Parses without exceptions: text that is not JSON yields {}. Valid JSON of another kind, such as
// an array, is returned as it is.
Json parseOrEmptyObject(std::string_view text)
{
    Json parsed = Json::parse(text, nullptr, false);
    return parsed.is_discarded() ? Json::object() : parsed;
}

// The replace handler matters: with the library's default handler, dump() throws on invalid UTF-8,
// while here the bad bytes become U+FFFD.
std::string dumpCompact(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

// The lines every script starts with, and the documents it works on.
constexpr char kScriptModules[] =
    "const { Document } = require('/document.js');\n"
    "const { StoryDelta } = require('/storydelta.js');\n"
    "const { FontWeight } = require('affinity:fonts');\n"
    "const targets = Document.current ? [Document.current] : Array.from(Document.all);\n";

}  // namespace

std::string jsonStringLiteral(std::string_view utf8)
{
    // The document writer's string, then what a JavaScript source needs
    // beyond JSON: the line separators U+2028 and U+2029 (line ends to older
    // engines) and DEL escaped as well.
    const std::string json =
        Json(std::string(utf8)).dump(-1, ' ', false, Json::error_handler_t::replace);
    std::string out;
    out.reserve(json.size());
    // Works on bytes. Both separators are three bytes long and differ only in the last one (A8 or
    // A9), so that byte picks the escape, and i += 2 plus the loop's own step passes the whole
    // character. Near the end of the string compare() looks at fewer than three bytes and simply
    // does not match.
    for (std::size_t i = 0; i < json.size(); ++i) {
        if (json[i] == '\x7F') {
            out += "\\u007f";
        } else if (json.compare(i, 3, "\xE2\x80\xA8") == 0 || json.compare(i, 3, "\xE2\x80\xA9") == 0) {
            out += json[i + 2] == '\xA8' ? "\\u2028" : "\\u2029";
            i += 2;
        } else {
            out += json[i];
        }
    }
    return out;
}

// The id decides the kind of message: with one the server owes an answer, without one the body is
// a notification. An id of 0 is still written, because the test is for presence and not for the
// value.
std::string mcpRequestBody(std::string_view method, std::string_view paramsJson, std::optional<long long> id)
{
    Json body = Json::object();
    body["jsonrpc"] = "2.0";
    body["method"] = std::string(method);
    body["params"] = parseOrEmptyObject(paramsJson);
    if (id)
        body["id"] = *id;
    return dumpCompact(body);
}

std::string mcpInitializeParams()
{
    const Json params = {{"protocolVersion", "2025-11-25"},
                         {"capabilities", Json::object()},
                         {"clientInfo", {{"name", "Kernova"}, {"version", "1.0.443"}}}};
    return dumpCompact(params);
}

std::string mcpToolCallParams(std::string_view tool, std::string_view argumentsJson)
{
    const Json params = {{"name", std::string(tool)}, {"arguments", parseOrEmptyObject(argumentsJson)}};
    return dumpCompact(params);
}

// The script is encoded as JSON text here and parsed again by mcpToolCallParams. Invalid UTF-8 is
// replaced in the first step, so the second parse succeeds and the arguments do not fall back to
// {}.
std::string mcpExecuteScriptParams(std::string_view script)
{
    const Json arguments = {{"script", std::string(script)}};
    return mcpToolCallParams("execute_script", dumpCompact(arguments));
}

AffinityStyleChanges affinityStyleChanges(std::string_view style)
{
    const std::string lower = lowerAscii(style);
    AffinityStyleChanges changes;
    // The order of the tests is the rule: "semibold" also contains "bold", so the SemiBold words
    // must be tried first. "ExtraBold" gives Bold, "UltraLight" gives Light, and "Regular" matches
    // nothing and leaves the weight at None.
    if (containsAny(lower, {"semibold", "demi", "medium"}))
        changes.weight = AffinityStyleChanges::Weight::SemiBold;
    else if (containsAny(lower, {"bold", "gras", "black", "heavy", "fett"}))
        changes.weight = AffinityStyleChanges::Weight::Bold;
    else if (containsAny(lower, {"light", "thin"}))
        changes.weight = AffinityStyleChanges::Weight::Light;
    // Independent of the weight, so "Black Italic" gives both Bold and italic.
    changes.italic = containsAny(lower, {"italic", "oblique", "kursiv"});
    return changes;
}

// Assembles a script that collects the wanted changes for each target document and applies them in
// one formatText call. The optional changes each have their own try, so a refused weight does not
// lose the family. A failure of the family or of formatText goes to the outer catch, which logs it
// and moves on to the next document. The last line printed reports success when at least one
// document was formatted.
std::string affinityApplyScript(std::string_view family, std::string_view style, std::string_view postscript)
{
    const AffinityStyleChanges changes = affinityStyleChanges(style);
    // A name with a space in it is not used as a PostScript name, since such names may not contain
    // spaces. "MyriadPro-Bold" is used; "Myriad Pro Bold" is left out, and the script then makes
    // no PostScript change.
    const bool usePostscript = !postscript.empty() && postscript.find(' ') == std::string_view::npos;
    std::string script = kScriptModules;
    script += "const family = " + jsonStringLiteral(family) + ";\n";
    script += "const postscript = " + jsonStringLiteral(usePostscript ? postscript : std::string_view()) + ";\n";
    script += "const style = " + jsonStringLiteral(style) + ";\n";
    script += "let applied = 0;\nlet lastDoc = '';\n";
    script += "for (const doc of targets) {\n";
    script += "  lastDoc = doc.title;\n";
    script += "  try {\n";
    script += "    const changes = [];\n";
    if (!family.empty())
        script += "    changes.push(StoryDelta.createFamilyName(family));\n";
    if (usePostscript)
        script += "    try { changes.push(StoryDelta.createPostscriptName(postscript)); } catch (e) { /* refused by the host: optional */ }\n";
    switch (changes.weight) {
    case AffinityStyleChanges::Weight::SemiBold:
        script += "    try { changes.push(StoryDelta.createWeight(FontWeight.SemiBold)); } catch (e) { /* refused by the host: optional */ }\n";
        break;
    case AffinityStyleChanges::Weight::Bold:
        script += "    try { changes.push(StoryDelta.createWeight(FontWeight.Bold)); } catch (e) { /* refused by the host: optional */ }\n";
        break;
    case AffinityStyleChanges::Weight::Light:
        script += "    try { changes.push(StoryDelta.createWeight(FontWeight.Light)); } catch (e) { /* refused by the host: optional */ }\n";
        break;
    case AffinityStyleChanges::Weight::None: break;
    }
    if (changes.italic)
        script += "    try { changes.push(StoryDelta.createItalic(true)); } catch (e) { /* refused by the host: optional */ }\n";
    // With an empty family, no usable PostScript name and a plain style the list stays empty. The
    // document is then skipped, applied stays 0 and the script reports success as false.
    script += "    if (changes.length > 0) {\n";
    // A composite is made only for two or more changes; a single one is passed on directly.
    script += "      const delta = changes.length > 1 ? StoryDelta.createComposite(changes) : changes[0];\n";
    script += "      doc.formatText(delta);\n";
    script += "      applied++;\n";
    script += "    }\n";
    script += "  } catch (e) {\n";
    script += "    console.log('formatText err: ' + e);\n";
    script += "  }\n";
    script += "}\n";
    script += "console.log(JSON.stringify({ success: applied > 0, doc: lastDoc }));\n";
    return script;
}

// Lists all open documents, not just the current one as the other scripts prefer. The !! turns the
// flag into a real boolean, which parseAffinityDocumentFonts requires: it skips a font whose
// isInstalled has any other type.
std::string affinityListingScript()
{
    return "const { Document } = require('/document.js');\n"
           "const docs = [];\n"
           "for (const doc of Document.all) {\n"
           "  const fonts = [];\n"
           "  doc.enumerateFontNames((name, isInstalled) => {\n"
           "    fonts.push({ name: name, isInstalled: !!isInstalled });\n"
           "    return 0;\n"
           "  });\n"
           "  docs.push({ title: doc.title, path: doc.path, fonts: fonts });\n"
           "}\n"
           "console.log(JSON.stringify({ docs: docs }));\n";
}

std::string affinityFamilyScript(const std::vector<std::string>& families)
{
    std::string list = "[";
    bool first = true;
    for (const std::string& family : families) {
        if (family.empty())
            continue;
        // The flag, not the position in the vector, decides about the comma, because empty names
        // are skipped. {"", "Lato", "Inter"} gives ["Lato","Inter"] with no leading comma, and a
        // list of empty names gives [].
        if (!first)
            list += ',';
        list += jsonStringLiteral(family);
        first = false;
    }
    list += ']';
    std::string script = kScriptModules;
    script += "const families = " + list + ";\n";
    script += "for (const doc of targets) {\n";
    script += "  for (const family of families) {\n";
    script += "    try { doc.formatText(StoryDelta.createFamilyName(family)); } catch (e) { /* refused by the host: optional */ }\n";
    script += "  }\n";
    script += "}\n";
    return script;
}

// Reads in two stages: without a usable id there is no message at all, while an id without a
// "result" gives a message with hasResult false. The caller can therefore tell an error reply to
// its own request from an event that is no reply.
std::optional<McpMessage> parseMcpMessage(std::string_view data)
{
    const Json root = Json::parse(data, nullptr, false);
    if (root.is_discarded() || !root.is_object())
        return std::nullopt;
    const auto id = root.find("id");
    if (id == root.end())
        return std::nullopt;
    McpMessage message;
    if (id->is_number_integer())
        message.id = id->get<long long>();
    else if (id->is_number_unsigned())
        message.id = static_cast<long long>(std::min<unsigned long long>(id->get<unsigned long long>(), LLONG_MAX));
    else
        return std::nullopt;  // our ids are integers; a float, string or boolean matches none
    const auto result = root.find("result");
    if (result == root.end())
        return message;
    message.hasResult = true;
    // Set before the result is examined, so that a result of any shape, even null, leaves a
    // version to show.
    message.serverVersion = "1.0.0";
    if (result->is_object()) {
        const auto info = result->find("serverInfo");
        if (info != result->end() && info->is_object()) {
            const auto version = info->find("version");
            if (version != info->end() && version->is_string())
                message.serverVersion = boundedName(version->get<std::string>());
        }
        const auto content = result->find("content");
        // Text parts are joined in order with nothing between them, so "{\"do" and "cs\":[]}"
        // become one readable listing. Parts of another type are passed over.
        if (content != result->end() && content->is_array())
            for (const Json& part : *content)
                if (part.is_object() && stringMember(part, "type") == "text")
                    message.toolText += stringMember(part, "text");
    }
    return message;
}

std::optional<AffinityDocumentFonts> parseAffinityDocumentFonts(std::string_view toolText)
{
    // Takes everything from the first { to the last }, which drops log text around the listing:
    // 'ready {"docs":[]} done' is read as '{"docs":[]}'. A stray brace in that surrounding text
    // makes the parse fail, and the result is then empty.
    const std::size_t open = toolText.find('{');
    const std::size_t close = toolText.rfind('}');
    if (open == std::string_view::npos || close == std::string_view::npos || close < open)
        return std::nullopt;
    const Json root = Json::parse(toolText.substr(open, close - open + 1), nullptr, false);
    if (root.is_discarded() || !root.is_object())
        return std::nullopt;
    const auto docs = root.find("docs");
    if (docs == root.end() || !docs->is_array())
        return std::nullopt;
    AffinityDocumentFonts out;
    // Fonts pile up over all documents, but title and path are overwritten each time and end up as
    // those of the last entry. An entry that is no object clears them, so an earlier document's
    // title is not reported for it. An empty array still gives a result, with no fonts.
    for (const Json& doc : *docs) {
        if (!doc.is_object()) {
            out.title.clear();
            out.path.clear();
            continue;
        }
        out.title = boundedName(stringMember(doc, "title"));
        out.path = truncateUtf8(stringMember(doc, "path"), 4096);
        const auto fonts = doc.find("fonts");
        if (fonts == doc.end() || !fonts->is_array())
            continue;
        for (const Json& font : *fonts) {
            // The limit counts fonts across all documents. The break leaves only the inner loop,
            // so later documents still update title and path.
            if (out.fonts.size() >= kMaxReportedFonts)
                break;
            if (!font.is_object())
                continue;
            const auto installed = font.find("isInstalled");
            // Only an explicit false counts as missing; an absent or non-boolean flag is treated
            // like an installed font.
            if (installed == font.end() || !installed->is_boolean() || installed->get<bool>())
                continue;
            const std::string name = boundedName(stringMember(font, "name"));
            if (name.empty())
                continue;
            MissingFontEntry entry;
            const std::size_t dash = name.rfind('-');
            // Splits at the last dash, if there is text on both sides: "Noto-Sans-Bold" gives
            // "Noto-Sans" and "Bold". "Bold-", "-Bold" and "Bold" keep the whole name as the
            // family with the style "Regular".
            if (dash != std::string::npos && dash != 0 && dash != name.size() - 1) {
                entry.familyName = name.substr(0, dash);
                entry.styleName = name.substr(dash + 1);
            } else {
                entry.familyName = name;
                entry.styleName = "Regular";
            }
            entry.postscriptName = name;
            out.fonts.push_back(std::move(entry));
        }
    }
    return out;
}

// Equal titles with the same fonts in the same order give equal text, for example
// "Poster|2|Lato-Bold|Inter". The path is not part of it, and a different font order gives a
// different signature.
std::string affinityReportSignature(const AffinityDocumentFonts& documents)
{
    std::string signature = documents.title + "|" + std::to_string(documents.fonts.size());
    for (const MissingFontEntry& font : documents.fonts)
        signature += "|" + font.postscriptName;
    return signature;
}

std::string affinityReportJson(const AffinityDocumentFonts& documents)
{
    // Starts as an array so that a report without fonts carries [] and not null.
    Json fonts = Json::array();
    for (const MissingFontEntry& font : documents.fonts)
        fonts.push_back(
            {{"familyName", font.familyName}, {"styleName", font.styleName}, {"postscriptName", font.postscriptName}});
    const Json report = {{"action", "missing_fonts_result"},
                         {"hostApp", "Affinity by Canva"},
                         {"host", "Affinity"},
                         {"documentTitle", documents.title},
                         {"documentPath", documents.path},
                         {"fonts", fonts}};
    return dumpCompact(report);
}

}  // namespace Kernova::Connectors
