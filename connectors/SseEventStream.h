#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// The event stream of an HTTP server-sent-events connection, cut into
// events. A block ends at the first CR LF CR LF, or at the first LF LF when
// the buffer holds no CR LF CR LF. The peer is not trusted: the bytes kept
// waiting for a separator and the size of one event are bounded.
namespace Kernova::Connectors {

struct SseEvent {
    std::string name = "message";
    std::string data;  // the data lines, trimmed, joined by LF
};

inline constexpr std::size_t kMaxSseBufferBytes = 8u << 20;
inline constexpr std::size_t kMaxSseEventBytes = 4u << 20;

// One event block: lines split at runs of CR and LF; "event:" names the
// event, "data:" adds a data line; other lines are ignored.
SseEvent parseSseBlock(std::string_view block);

class SseEventStream {
public:
    // Adds received bytes and appends the blocks now complete to `events`
    // (as parsed events). False when the peer overran a bound; the stream is
    // then unusable until clear().
    bool append(std::string_view bytes, std::vector<SseEvent>& events);
    void clear();
    std::size_t bufferedBytes() const { return m_buffer.size(); }

private:
    std::string m_buffer;
    std::size_t m_searched = 0;  // bytes already known to hold no separator
};

}  // namespace Kernova::Connectors
