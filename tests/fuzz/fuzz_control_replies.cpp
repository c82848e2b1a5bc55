// What Affinity's MCP server and Drawvane's control port can send the
// program, over hostile bytes: the event stream cut into events, the
// JSON-RPC answers and the document listings with their reports, and
// Drawvane's lines, replies and document fonts.
#include "connectors/AffinityMcpProtocol.h"
#include "connectors/DrawvaneWire.h"
#include "connectors/SseEventStream.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

using namespace Kernova::Connectors;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
    // The first byte picks the read sizes, so events and lines cross reads.
    const std::size_t step = 1 + data[0] % 64;

    SseEventStream stream;
    std::vector<SseEvent> events;
    for (std::size_t at = 0; at < input.size(); at += step)
        if (!stream.append(input.substr(at, step), events))
            break;
    for (const SseEvent& event : events) {
        if (const auto message = parseMcpMessage(event.data)) {
            if (const auto documents = parseAffinityDocumentFonts(message->toolText)) {
                (void)affinityReportSignature(*documents);
                (void)affinityReportJson(*documents);
            }
        }
    }
    if (const auto documents = parseAffinityDocumentFonts(input)) {
        (void)affinityReportSignature(*documents);
        (void)affinityReportJson(*documents);
    }
    (void)jsonStringLiteral(input);

    JsonLineBuffer lines;
    std::vector<std::string> cut;
    for (std::size_t at = 0; at < input.size(); at += step)
        if (!lines.append(input.substr(at, step), cut))
            break;
    cut.emplace_back(input);
    int calls = 0;
    const FontAvailability availability = [&calls](const std::string& family, const std::string&,
                                                   const std::string&) { return (++calls + family.size()) % 3 == 0; };
    for (const std::string& line : cut) {
        (void)parseDrawvaneReply(line);
        if (const auto fonts = parseDrawvaneDocumentFonts(line, availability)) {
            (void)drawvaneReportSignature(*fonts);
            (void)drawvaneReportJson(*fonts);
        }
    }
    return 0;
}
