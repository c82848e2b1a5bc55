#pragma once

#include <string>
#include <string_view>
#include <vector>

// The messages exchanged with connector plug-ins, apart from the transport:
// the program's own bodies (compact JSON, members sorted by name, UTF-8 as
// it is) and the reading of what a plug-in sends, which validates every
// member it uses.
namespace Kernova::Connectors {

struct ApplyFontRequest {
    std::string targetApp;  // left out of the body when empty
    std::string filePath;
    std::string family;
    std::string style;
    std::string postscript;
};
std::string applyFontBody(const ApplyFontRequest& request);
std::string releaseFontsBody(const std::vector<std::string>& paths);
// "check_missing_fonts", with "targetApp" when not empty.
std::string checkMissingFontsBody(const std::string& targetApp = {});

struct RebindFont {
    std::string familyName;
    std::string postscriptName;
    std::string styleName;
    std::string filePath;
    std::string adobePath;
};
std::string rebindMissingFontsBody(const std::vector<RebindFont>& fonts);

// One message of a plug-in as the controller acts on it.
struct ConnectorMessage {
    enum class Kind {
        NotJson,       // ignored without a word
        Malformed,     // not an object, or a member of the wrong type: `problem` says which
        Registration,  // "register_client", "register_host" or a "handshake"
        ApplyResult,
        MissingFonts,  // "missing_fonts_result" or "missing_fonts_detected"
        RebindResult,
        Other,
    };
    Kind kind = Kind::NotJson;
    std::string action;
    std::string type;
    std::string problem;
    // Registration: host (the client when the host is empty), client, version.
    // Apply and rebind results: host ("client" when absent).
    std::string host;
    std::string client;
    std::string version;
    std::string error;
    bool success = false;
    long long count = 0;  // "count" of an apply result, "updated" of a rebind result
};

ConnectorMessage parseConnectorMessage(std::string_view text);

// Actions logged at DEBUG rather than INFO.
bool isQuietAction(std::string_view action);

}  // namespace Kernova::Connectors
