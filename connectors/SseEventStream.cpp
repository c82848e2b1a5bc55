/*
 * Collects received bytes in a buffer, cuts a block off at each blank line and turns it into an
 * event. append() does the cutting and passes each block to parseSseBlock(), while an unfinished
 * tail waits in the buffer for the next call. m_searched carries over how far the search came, so
 * a block arriving in small pieces is not scanned from its start each time.
 */
#include "connectors/SseEventStream.h"

#include <algorithm>

namespace Kernova::Connectors {
namespace {

std::string_view trimmed(std::string_view text)
{
    const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; };
    while (!text.empty() && space(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && space(text.back()))
        text.remove_suffix(1);
    return text;
}

}  // namespace

SseEvent parseSseBlock(std::string_view block)
{
    SseEvent event;
    // A flag instead of a test for empty data, since the first data line may itself be empty:
    // "data:" followed by "data: x" must give LF and "x".
    bool firstData = true;
    std::size_t at = 0;
    while (at < block.size()) {
        std::size_t end = block.find_first_of("\r\n", at);
        if (end == std::string_view::npos)
            end = block.size();
        const std::string_view line = block.substr(at, end - at);
        at = block.find_first_not_of("\r\n", end);
        if (at == std::string_view::npos)
            at = block.size();
        if (line.empty())
            continue;
        if (line.substr(0, 6) == "event:") {
            event.name = std::string(trimmed(line.substr(6)));
        } else if (line.substr(0, 5) == "data:") {
            if (!firstData)
                event.data += '\n';
            event.data += trimmed(line.substr(5));
            firstData = false;
        }
    }
    return event;
}

bool SseEventStream::append(std::string_view bytes, std::vector<SseEvent>& events)
{
    // Tested before the bytes are added, so a refused call leaves the buffer as it was.
    if (m_buffer.size() + bytes.size() > kMaxSseBufferBytes)
        return false;
    m_buffer.append(bytes);
    // Blocks are read from `start` on and cut from the buffer once at the end.
    std::size_t start = 0;
    bool fits = true;
    for (;;) {
        // A separator may straddle the part searched before.
        const std::size_t from = std::max(start, m_searched > 3 ? m_searched - 3 : 0);
        // After 10 searched bytes the search resumes at 7, as the last three may begin a CR LF CR
        // LF.
        std::size_t cut = m_buffer.find("\r\n\r\n", from);
        std::size_t separator = 4;
        if (cut == std::string::npos) {
            cut = m_buffer.find("\n\n", from);
            separator = 2;
        }
        if (cut == std::string::npos) {
            m_searched = m_buffer.size();
            fits = m_buffer.size() - start <= kMaxSseEventBytes;
            break;
        }
        if (cut - start > kMaxSseEventBytes) {
            fits = false;
            break;
        }
        events.push_back(parseSseBlock(std::string_view(m_buffer).substr(start, cut - start)));
        start = cut + separator;
        m_searched = start;
    }
    m_buffer.erase(0, start);
    // Makes the count relative to the new front of the buffer: 100 searched bytes with 60 cut off
    // leave 40.
    m_searched -= std::min(m_searched, start);
    return fits;
}

void SseEventStream::clear()
{
    m_buffer.clear();
    m_searched = 0;
}

}  // namespace Kernova::Connectors
