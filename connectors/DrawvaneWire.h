#pragma once

#include "connectors/MissingFontsReport.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Drawvane's control connection: one JSON object per line each way. Request
// lines keep the key order id, method, params; inner objects are written
// with sorted keys. Replies are read without trusting them: members of the
// wrong type count as absent, and lines, nodes and fonts are bounded.
namespace Kernova::Connectors {

inline constexpr std::size_t kMaxDrawvaneLineBytes = 8u << 20;
// Font entries and nodes looked at in one "text.fonts" reply.
inline constexpr std::size_t kMaxDrawvaneFontEntries = 20000;

// The request line with its trailing LF. `paramsJson` that does not parse
// becomes {}.
std::string drawvaneRequestLine(long long id, std::string_view method, std::string_view paramsJson);
// {"command":..,"params":..} for "engine.execute".
std::string drawvaneExecuteParams(std::string_view command, std::string_view innerParamsJson = "{}");
std::string drawvaneSetStyleParams(std::string_view family, std::string_view style, std::string_view postscript);
std::string drawvaneSetPropsParams(std::string_view family, std::string_view style);

// The fields the client reads of a reply line.
struct DrawvaneReply {
    long long id = 0;
    bool ok = false;
    std::string error;  // "error" when it is a string
};
// Empty unless the line is an object whose "id" is a JSON integer.
std::optional<DrawvaneReply> parseDrawvaneReply(std::string_view line);

// Whether a font the document uses is on the machine.
using FontAvailability = std::function<bool(const std::string& family, const std::string& style,
                                            const std::string& postscript)>;

struct DrawvaneDocumentFonts {
    std::string title = "Active Artboard";
    std::vector<MissingFontEntry> missing;
    // The reply held more than was looked at (kMaxReportedFonts fonts or
    // kMaxDrawvaneFontEntries entries): the report is cut short.
    bool cut = false;
};
// The fonts a "text.fonts" reply flags as missing or substituted and that
// are not available; empty when the line does not parse.
std::optional<DrawvaneDocumentFonts> parseDrawvaneDocumentFonts(std::string_view line,
                                                               const FontAvailability& isAvailable);
std::string drawvaneReportSignature(const DrawvaneDocumentFonts& fonts);
std::string drawvaneReportJson(const DrawvaneDocumentFonts& fonts);

// Cuts LF-terminated lines out of received bytes; a line longer than the
// bound makes append() fail.
class JsonLineBuffer {
public:
    bool append(std::string_view bytes, std::vector<std::string>& lines);
    void clear() { m_buffer.clear(); }
    std::size_t bufferedBytes() const { return m_buffer.size(); }

private:
    std::string m_buffer;
};

}  // namespace Kernova::Connectors
