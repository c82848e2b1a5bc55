#pragma once

#include "connectors/MissingFontsReport.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What the program says to Affinity's MCP server and how it reads the
// answers: JSON-RPC bodies, the scripts run through "execute_script", and the
// document listing turned into a missing-fonts report. Answers are read
// without trusting them: members of the wrong type count as absent, and
// names and font counts are bounded.
namespace Kernova::Connectors {

// A JSON string literal (with its quotes) for UTF-8 text, usable in
// JavaScript too: quotes, backslashes, control characters, DEL and
// U+2028/U+2029 are escaped; each invalid UTF-8 sequence becomes U+FFFD.
std::string jsonStringLiteral(std::string_view utf8);

// {"id":..,"jsonrpc":"2.0","method":..,"params":..}; without "id" for a
// notification. `paramsJson` that does not parse becomes {}.
std::string mcpRequestBody(std::string_view method, std::string_view paramsJson, std::optional<long long> id);
std::string mcpInitializeParams();
// "tools/call" parameters for a tool and its arguments (JSON text).
std::string mcpToolCallParams(std::string_view tool, std::string_view argumentsJson);
std::string mcpExecuteScriptParams(std::string_view script);

// The text changes a style name asks for in Affinity.
struct AffinityStyleChanges {
    enum class Weight { None, SemiBold, Bold, Light };
    Weight weight = Weight::None;
    bool italic = false;
};
AffinityStyleChanges affinityStyleChanges(std::string_view style);

std::string affinityApplyScript(std::string_view family, std::string_view style, std::string_view postscript);
std::string affinityListingScript();
std::string affinityFamilyScript(const std::vector<std::string>& families);

// One JSON-RPC message from the stream.
struct McpMessage {
    long long id = 0;
    bool hasResult = false;
    std::string serverVersion;  // result.serverInfo.version, else "1.0.0"
    std::string toolText;       // the "text" parts of result.content
};
// Empty unless the data is an object with a numeric "id".
std::optional<McpMessage> parseMcpMessage(std::string_view data);

// The listing script's output, as a report of the fonts not installed.
struct AffinityDocumentFonts {
    std::string title;  // of the last document
    std::string path;
    std::vector<MissingFontEntry> fonts;
};
// Empty unless the text holds a JSON object with a "docs" array.
std::optional<AffinityDocumentFonts> parseAffinityDocumentFonts(std::string_view toolText);
std::string affinityReportSignature(const AffinityDocumentFonts& documents);
std::string affinityReportJson(const AffinityDocumentFonts& documents);

}  // namespace Kernova::Connectors
