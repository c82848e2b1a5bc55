#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The wire format of the connector port, without sockets: the framing of
// JSON-lines connections and HTTP/1.x requests, the per-install token that
// every peer must present, and the checks on HTTP requests. Everything here
// reads bytes from any local process, so every length is bounded and no
// input can make it throw.
namespace Kernova::Connectors {

inline constexpr std::size_t kMaxLineBytes = 1u << 20;          // one JSON line
inline constexpr std::size_t kMaxHeaderBytes = 16u * 1024u;     // request line and headers
inline constexpr std::size_t kMaxBodyBytes = 1u << 20;          // HTTP body

// The identifying line's client and host, joined and lower-cased, name one
// of these; the first that occurs becomes the connection's sender key.
// Empty when the line is not a JSON object or names none of them, and when
// "client" or "host" is present but not a string.
std::string senderKeyOfLine(std::string_view line);

// The value after "?data=" decoded: "+" is a space; "%" and two characters
// whose leading hexadecimal digits give a value become that byte (so "%4G"
// gives 04); any other "%" stays as it is.
std::string decodeDataValue(std::string_view value);

struct HttpRequest {
    std::string requestLine;  // without its CRLF
    std::string method;
    std::vector<std::pair<std::string, std::string>> headers;  // names lower-cased, values trimmed
    std::string body;         // exactly Content-Length bytes

    // The first header of that (lower-case) name.
    const std::string* header(std::string_view name) const;
};

// The message an HTTP request carries: the decoded "?data=" value of the
// request line, else the body when it holds a "{", else nothing.
std::string messageOfRequest(const HttpRequest& request);

// True when the texts are equal; the time taken depends only on their
// lengths, never on where they first differ.
bool constantTimeEquals(std::string_view a, std::string_view b);

// "127.0.0.1", "localhost" or "[::1]", alone or with ":" and our port.
bool isLoopbackHost(std::string_view host, int port);

// "null", or an http or https origin on one of the loopback names (any port).
bool isLoopbackOrigin(std::string_view origin);

struct HttpVerdict {
    int status = 0;        // 0 when accepted, else 401 or 403
    bool preflight = false;  // an accepted OPTIONS request: answer with the allowed headers
    std::string origin;    // the Origin to echo back, empty when none was sent
    std::string reason;    // why it was refused, for the log (never the token)
};

// Host and Origin first (so a web page is told 403 whatever it sends), then
// the preflight (which browsers send without credentials), then the bearer
// token.
HttpVerdict assessRequest(const HttpRequest& request, std::string_view token, int port);

// A complete reply with status, JSON body and, for an accepted origin, its
// echo and "Vary: Origin".
std::string httpReply(int status, std::string_view body, std::string_view origin);
// The answer to an accepted preflight.
std::string preflightReply(std::string_view origin);

// The reading side of one connection. Bytes go in with append(); next()
// gives what they make, one step at a time, until it says it needs more.
// The first complete line decides the dialect: a request line naming
// "HTTP/1." makes an HTTP connection (one request), anything else a
// JSON-lines connection whose first line must carry the token.
class IpcConnectionReader {
public:
    enum class Dialect { Undecided, Lines, Http };

    struct Step {
        enum class Kind {
            NeedMore,  // nothing complete yet (or nothing more will come)
            Line,      // a JSON line to deliver, with the connection's sender key
            Request,   // a whole HTTP request, body read to its Content-Length
            Refuse,    // close the connection; status is the HTTP status to answer, 0 for none
        };
        Kind kind = Kind::NeedMore;
        std::string line;
        HttpRequest request;
        int status = 0;
        std::string reason;
    };

    explicit IpcConnectionReader(std::string token);

    void append(std::string_view bytes);
    Step next();

    Dialect dialect() const { return m_dialect; }
    bool authenticated() const { return m_authenticated; }
    // Empty until a line names a known host.
    const std::string& senderKey() const { return m_senderKey; }
    // Bytes received and not yet consumed.
    std::size_t pendingBytes() const { return m_buffer.size() - m_consumed; }

private:
    Step nextLine();
    Step nextRequest();
    Step refuse(int status, std::string reason);
    // The token-bearing first line without its token, or nothing.
    std::optional<std::string> admitFirstLine(std::string_view line) const;
    void compact();

    std::string m_token;
    std::string m_buffer;
    std::size_t m_consumed = 0;  // bytes at the front of m_buffer already used
    std::size_t m_scanned = 0;   // no line feed before this offset (saves rescanning a long line)
    Dialect m_dialect = Dialect::Undecided;
    bool m_authenticated = false;
    bool m_finished = false;  // refused, or the one HTTP request was given out
    std::string m_senderKey;
};

}  // namespace Kernova::Connectors
