/*
 * Turns requests for connector plug-ins into compact JSON text, and a plug-in's text into one
 * ConnectorMessage. The body builders are independent and share only the final dump. The parser
 * works in stages: a bracket scan over the raw text, a JSON parse that does not throw, then typed
 * reads chosen by "action" and "type". The first member of the wrong type stops the reading and
 * marks the message Malformed. No state is kept between calls.
 */
#include "connectors/ConnectorMessages.h"

#include <nlohmann/json.hpp>

#include <limits>

namespace Kernova::Connectors {

namespace {

using Json = nlohmann::json;

std::string compact(const Json& body)
{
    // Invalid UTF-8 in a path becomes U+FFFD rather than an exception.
    return body.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// Reads an optional member into `out`; false (with `problem` set) when it
// is present with another type.
bool readString(const Json& object, const char* key, std::string& out, std::string& problem)
{
    const auto it = object.find(key);
    // An absent member is a success that leaves `out` untouched, so a caller can put a fallback
    // there first.
    if (it == object.end())
        return true;
    // A JSON null counts as present, so it is refused here rather than treated as absent.
    if (!it->is_string()) {
        problem = std::string("member \"") + key + "\" is not a string";
        return false;
    }
    out = it->get<std::string>();
    return true;
}

bool readCount(const Json& object, const char* key, long long& out, std::string& problem)
{
    const auto it = object.find(key);
    if (it == object.end())
        return true;
    if (it->is_number_integer()) {
        out = it->get<long long>();
        return true;
    }
    if (it->is_number_unsigned()) {
        const auto value = it->get<unsigned long long>();
        out = value > static_cast<unsigned long long>(std::numeric_limits<long long>::max())
                  ? std::numeric_limits<long long>::max()
                  : static_cast<long long>(value);
        return true;
    }
    // A number written as 3.0 ends here as well, because the library stores it as floating point.
    problem = std::string("member \"") + key + "\" is not an integer";
    return false;
}

bool readBool(const Json& object, const char* key, bool& out, std::string& problem)
{
    const auto it = object.find(key);
    if (it == object.end())
        return true;
    if (!it->is_boolean()) {
        problem = std::string("member \"") + key + "\" is not a boolean";
        return false;
    }
    out = it->get<bool>();
    return true;
}

}  // namespace

std::string applyFontBody(const ApplyFontRequest& request)
{
    // Family, style and PostScript name each go out under two member names with the same value; a
    // change to one of a pair has to be made to the other.
    Json body = {{"action", "apply_font"},   {"filePath", request.filePath},     {"familyName", request.family},
                 {"family", request.family}, {"styleName", request.style},       {"style", request.style},
                 {"postscriptName", request.postscript}, {"postscript", request.postscript}};
    if (!request.targetApp.empty())
        body["targetApp"] = request.targetApp;
    return compact(body);
}

std::string releaseFontsBody(const std::vector<std::string>& paths)
{
    // An empty `paths` is sent as [], so the member is present in every body.
    return compact(Json{{"action", "release_fonts"}, {"paths", paths}});
}

std::string checkMissingFontsBody(const std::string& targetApp)
{
    Json body = {{"action", "check_missing_fonts"}};
    if (!targetApp.empty())
        body["targetApp"] = targetApp;
    return compact(body);
}

std::string rebindMissingFontsBody(const std::vector<RebindFont>& fonts)
{
    // Made an array explicitly: a default Json value is null, and an empty `fonts` would then be
    // sent as null instead of [].
    Json list = Json::array();
    for (const RebindFont& font : fonts)
        list.push_back({{"familyName", font.familyName},
                        {"postscriptName", font.postscriptName},
                        {"styleName", font.styleName},
                        {"filePath", font.filePath},
                        {"adobePath", font.adobePath}});
    return compact(Json{{"action", "rebind_missing_fonts"}, {"fonts", std::move(list)}});
}

bool isQuietAction(std::string_view action)
{
    return action == "release_result" || action == "ping" || action == "heartbeat";
}

ConnectorMessage parseConnectorMessage(std::string_view text)
{
    ConnectorMessage message;
    int depth = 0;
    // Runs before the parser, so the limit applies to the raw text: 64 open brackets pass and the
    // 65th ends the call. Characters are counted, not tokens, so brackets inside strings count
    // too, and text that is not JSON can also come out as Malformed.
    for (char c : text) {
        if (c == '[' || c == '{') {
            if (++depth > 64) {
                message.kind = ConnectorMessage::Kind::Malformed;
                message.problem = "nesting deeper than 64 levels";
                return message;
            }
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    // With exceptions off, a syntax error gives a discarded value. The message then goes back with
    // the NotJson kind it was created with.
    const Json root = Json::parse(text, nullptr, false);
    if (root.is_discarded())
        return message;
    // Returns a copy of `message`, so members read before the failure, such as the action, are
    // still there for the caller.
    auto malformed = [&message](std::string problem) {
        message.kind = ConnectorMessage::Kind::Malformed;
        message.problem = std::move(problem);
        return message;
    };
    if (!root.is_object())
        return malformed("the message is not an object");
    std::string problem;
    if (!readString(root, "action", message.action, problem) || !readString(root, "type", message.type, problem))
        return malformed(problem);

    const std::string& action = message.action;
    // Tested before the other actions, so a "handshake" type wins over them: type "handshake" with
    // action "apply_result" is a Registration.
    if (action == "register_client" || action == "register_host" || message.type == "handshake") {
        if (!readString(root, "host", message.host, problem) || !readString(root, "client", message.client, problem)
            || !readString(root, "version", message.version, problem))
            return malformed(problem);
        if (message.host.empty())
            message.host = message.client;
        message.kind = ConnectorMessage::Kind::Registration;
    } else if (action == "apply_result") {
        if (!readString(root, "client", message.client, problem))
            return malformed(problem);
        // The client is put in first and readString overwrites it only when "host" is present.
        // {"client":"ps"} gives host "ps", while an explicit empty "host" stays empty, unlike in a
        // registration.
        message.host = message.client;
        if (!readString(root, "host", message.host, problem) || !readString(root, "error", message.error, problem)
            || !readCount(root, "count", message.count, problem) || !readBool(root, "success", message.success, problem))
            return malformed(problem);
        message.kind = ConnectorMessage::Kind::ApplyResult;
    } else if (action == "missing_fonts_result" || action == "missing_fonts_detected") {
        // Only the action and type are taken from this message; the font list itself is not read
        // or validated here.
        message.kind = ConnectorMessage::Kind::MissingFonts;
    } else if (action == "rebind_result") {
        if (!readString(root, "client", message.client, problem))
            return malformed(problem);
        message.host = message.client;
        if (!readString(root, "host", message.host, problem) || !readCount(root, "updated", message.count, problem))
            return malformed(problem);
        message.kind = ConnectorMessage::Kind::RebindResult;
    } else {
        // An unknown or absent action is not an error; the caller still gets the action and type
        // texts.
        message.kind = ConnectorMessage::Kind::Other;
    }
    return message;
}

}  // namespace Kernova::Connectors
