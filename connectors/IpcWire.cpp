/*
 * Turns the bytes of one connection into JSON lines or a single HTTP request, checks HTTP requests
 * and builds their replies. Bytes collect in m_buffer through append(); next() picks the dialect
 * from the first complete line and hands over to nextLine() or nextRequest(), which both read from
 * the offset m_consumed. A line connection proves its token inside the reader, in
 * admitFirstLine(). An HTTP request is given out without that check, so assessRequest() has to
 * accept it before messageOfRequest() is acted on. A refusal or a delivered request ends the
 * reader for good.
 */
#include "connectors/IpcWire.h"

#include "platform/AsciiText.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cctype>

namespace Kernova::Connectors {
namespace {

using OrderedJson = nlohmann::ordered_json;

// The order decides when a line names several: senderKeyOfLine() tries these from left to right,
// so client "photoshop" with host "illustrator" gives "illustrator".
constexpr std::array<std::string_view, 4> kSenderKeys = {"illustrator", "photoshop", "indesign", "affinity"};
// The IPv6 name keeps its brackets because splitHostPort() returns them as part of the name.
constexpr std::string_view kLoopbackNames[] = {"127.0.0.1", "localhost", "[::1]"};

using Kernova::Text::lowerAscii;

using Kernova::Text::equalsIgnoringAsciiCase;

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Indent -1 keeps the text on one line. By default dump() throws on invalid UTF-8; the replace
// handler writes U+FFFD instead.
std::string dumpCompact(const OrderedJson& value)
{
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

const char* reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 204: return "No Content";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 408: return "Request Timeout";
    case 413: return "Content Too Large";
    case 431: return "Request Header Fields Too Large";
    default: return "Error";
    }
}

// The reply names one origin, not "*", so "Vary: Origin" tells caches that it differs by origin.
// The text goes into the header verbatim and must have passed isLoopbackOrigin(), whose accepted
// forms leave no room for a line break.
std::string originHeaders(std::string_view origin)
{
    if (origin.empty())
        return {};
    return "Access-Control-Allow-Origin: " + std::string(origin) + "\r\nVary: Origin\r\n";
}

// Splits "name[:port]" where name may be a bracketed IPv6 literal.
bool splitHostPort(std::string_view text, std::string_view& name, std::string_view& port)
{
    // A bracketed literal holds colons of its own, so the closing bracket is found first:
    // "[::1]:8080" gives "[::1]" and "8080".
    if (!text.empty() && text.front() == '[') {
        const std::size_t close = text.find(']');
        if (close == std::string_view::npos)
            return false;
        name = text.substr(0, close + 1);
        const std::string_view rest = text.substr(close + 1);
        if (rest.empty()) {
            port = {};
            return true;
        }
        if (rest.front() != ':')
            return false;
        port = rest.substr(1);
        return true;
    }
    const std::size_t colon = text.find(':');
    name = text.substr(0, colon);
    port = colon == std::string_view::npos ? std::string_view() : text.substr(colon + 1);
    // A second colon fails the split, so an IPv6 address without brackets, such as "::1", is
    // refused. "localhost:" passes with an empty port, which the callers treat as no port.
    return colon == std::string_view::npos || port.find(':') == std::string_view::npos;
}

bool isLoopbackName(std::string_view name)
{
    // The whole name has to match: "localhost.example" is not loopback.
    return std::any_of(std::begin(kLoopbackNames), std::end(kLoopbackNames),
                       [name](std::string_view n) { return equalsIgnoringAsciiCase(n, name); });
}

bool allDigits(std::string_view text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

std::string senderKeyOfLine(std::string_view line)
{
    // With exceptions off, a malformed line parses to a discarded value, which is not an object
    // and so gives the empty key.
    const OrderedJson parsed = OrderedJson::parse(line, nullptr, false);
    if (!parsed.is_object())
        return {};
    std::string joined;
    for (const char* member : {"client", "host"}) {
        const auto it = parsed.find(member);
        if (it == parsed.end()) {
            // The space stands between the two members, so that a key cannot form across the join:
            // client "photo" and host "shop" do not make "photoshop".
            joined += ' ';
            continue;
        }
        if (!it->is_string())
            return {};
        joined += it->get_ref<const std::string&>();
        joined += ' ';
    }
    const std::string lower = lowerAscii(joined);
    for (std::string_view key : kSenderKeys)
        if (lower.find(key) != std::string::npos)
            return std::string(key);
    return {};
}

std::string decodeDataValue(std::string_view value)
{
    std::string out;
    out.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        if (c == '+') {
            out += ' ';
            continue;
        }
        // Both following characters must exist, so a "%4" at the very end is copied as it stands.
        if (c == '%' && i + 2 < value.size()) {
            // Two characters follow: their leading hexadecimal digits give the byte.
            const int high = hexDigit(value[i + 1]);
            if (high >= 0) {
                const int low = hexDigit(value[i + 2]);
                // "%41" gives 4 * 16 + 1 = 65, an "A". The second character is used up even when
                // it is no digit.
                out += static_cast<char>(low >= 0 ? high * 16 + low : high);
                i += 2;
                continue;
            }
        }
        out += c;
    }
    return out;
}

// Names are compared exactly, which works because nextRequest() stores them in lower case. The
// pointer refers into this request and is valid only while its headers stay unchanged.
const std::string* HttpRequest::header(std::string_view name) const
{
    for (const auto& [key, value] : headers)
        if (key == name)
            return &value;
    return nullptr;
}

std::string messageOfRequest(const HttpRequest& request)
{
    constexpr std::string_view marker = "?data=";
    const std::size_t at = request.requestLine.find(marker);
    if (at != std::string::npos) {
        // The value ends at the space before the HTTP version: "GET /?data=%7B%7D HTTP/1.1" gives
        // "{}". When the marker is present the body is not looked at, even if the value is empty.
        const std::string_view rest = std::string_view(request.requestLine).substr(at + marker.size());
        return decodeDataValue(rest.substr(0, rest.find(' ')));
    }
    if (!request.body.empty() && request.body.find('{') != std::string::npos)
        return request.body;
    return {};
}

bool constantTimeEquals(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    unsigned char diff = 0;
    // Differences are gathered with OR, so a later equal byte cannot hide an earlier mismatch, and
    // the loop has no early exit that would reveal its position.
    for (std::size_t i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

bool isLoopbackHost(std::string_view host, int port)
{
    std::string_view name, portText;
    if (!splitHostPort(host, name, portText) || !isLoopbackName(name))
        return false;
    return portText.empty() || portText == std::to_string(port);
}

bool isLoopbackOrigin(std::string_view origin)
{
    if (origin == "null")
        return true;
    std::string_view rest;
    if (origin.substr(0, 7) == "http://")
        rest = origin.substr(7);
    else if (origin.substr(0, 8) == "https://")
        rest = origin.substr(8);
    else
        return false;
    std::string_view name, port;
    if (!splitHostPort(rest, name, port) || !isLoopbackName(name))
        return false;
    // An origin carries the port of the page that sent it, not ours, so up to five digits pass
    // without a comparison.
    return port.empty() || (allDigits(port) && port.size() <= 5);
}

HttpVerdict assessRequest(const HttpRequest& request, std::string_view token, int port)
{
    HttpVerdict verdict;
    const std::string* host = request.header("host");
    if (!host || !isLoopbackHost(*host, port)) {
        verdict.status = 403;
        verdict.reason = host ? "a foreign Host" : "no Host";
        return verdict;
    }
    if (const std::string* origin = request.header("origin")) {
        if (!isLoopbackOrigin(*origin)) {
            verdict.status = 403;
            verdict.reason = "a foreign Origin";
            return verdict;
        }
        // Recorded before the token check, so that a 401 reply can carry the origin headers too.
        // After a foreign Origin the field stays empty and the 403 goes out without them.
        verdict.origin = *origin;
    }
    if (request.method == "OPTIONS") {
        verdict.preflight = true;
        return verdict;
    }
    const std::string* authorization = request.header("authorization");
    constexpr std::string_view scheme = "bearer ";
    // The length test comes first because substr() throws when its start lies past the end. The
    // scheme is matched without regard to case, and blanks around the token are dropped.
    if (!authorization || authorization->size() < scheme.size()
        || lowerAscii(std::string_view(*authorization).substr(0, scheme.size())) != scheme
        || !constantTimeEquals(trimmed(std::string_view(*authorization).substr(scheme.size())), token)) {
        verdict.status = 401;
        verdict.reason = authorization ? "a wrong token" : "no token";
    }
    return verdict;
}

std::string httpReply(int status, std::string_view body, std::string_view origin)
{
    std::string reply = "HTTP/1.1 " + std::to_string(status) + " " + reasonPhrase(status) + "\r\n";
    reply += originHeaders(origin);
    if (status == 401)
        reply += "WWW-Authenticate: Bearer\r\n";
    // Content-Length counts the bytes of the body, and "Connection: close" fits a reader that
    // gives out one request per connection.
    reply += "Content-Type: application/json\r\nConnection: close\r\nContent-Length: " + std::to_string(body.size())
             + "\r\n\r\n";
    reply += body;
    return reply;
}

// Authorization has to be among the allowed headers, or a browser would not send the bearer token
// from another origin. The browser may reuse this answer for 600 seconds.
std::string preflightReply(std::string_view origin)
{
    return "HTTP/1.1 204 No Content\r\n" + originHeaders(origin)
           + "Access-Control-Allow-Methods: GET, POST, OPTIONS\r\n"
             "Access-Control-Allow-Headers: Authorization, Content-Type\r\n"
             "Access-Control-Max-Age: 600\r\nConnection: close\r\nContent-Length: 0\r\n\r\n";
}

IpcConnectionReader::IpcConnectionReader(std::string token) : m_token(std::move(token)) {}

void IpcConnectionReader::append(std::string_view bytes)
{
    // Bytes arriving after the end are dropped, so a peer that keeps sending cannot make the
    // buffer grow.
    if (m_finished)
        return;
    compact();
    m_buffer.append(bytes);
}

void IpcConnectionReader::compact()
{
    // Used bytes are removed only once they make up at least half of the buffer, so an erase never
    // moves more bytes than it drops. With 600 of 1000 used, 400 move; with 400 used, nothing
    // happens yet.
    if (m_consumed > 0 && m_consumed * 2 >= m_buffer.size()) {
        m_buffer.erase(0, m_consumed);
        // Shifted by the same amount to keep naming the same byte; the min() stops the unsigned
        // offset from wrapping below zero.
        m_scanned -= std::min(m_scanned, m_consumed);
        m_consumed = 0;
    }
}

// The Refuse step comes out once. Afterwards next() returns NeedMore and append() ignores its
// input, so the connection has to be closed on this step.
IpcConnectionReader::Step IpcConnectionReader::refuse(int status, std::string reason)
{
    m_finished = true;
    m_buffer.clear();
    m_consumed = 0;
    m_scanned = 0;
    Step step;
    step.kind = Step::Kind::Refuse;
    step.status = status;
    step.reason = std::move(reason);
    return step;
}

IpcConnectionReader::Step IpcConnectionReader::next()
{
    if (m_finished)
        return {};
    if (m_dialect == Dialect::Undecided) {
        const std::size_t lf = m_buffer.find('\n', m_consumed);
        if (lf == std::string::npos) {
            // Status 0, since without a complete first line it is unknown whether the peer speaks
            // HTTP.
            if (pendingBytes() > kMaxLineBytes)
                return refuse(0, "a first line over 1 MiB");
            return {};
        }
        // The line is only looked at, not consumed: the chosen dialect reads it again from
        // m_consumed.
        const std::string_view first = std::string_view(m_buffer).substr(m_consumed, lf - m_consumed);
        m_dialect = first.find("HTTP/1.") != std::string_view::npos ? Dialect::Http : Dialect::Lines;
    }
    return m_dialect == Dialect::Http ? nextRequest() : nextLine();
}

std::optional<std::string> IpcConnectionReader::admitFirstLine(std::string_view line) const
{
    OrderedJson parsed = OrderedJson::parse(line, nullptr, false);
    if (!parsed.is_object())
        return std::nullopt;
    const auto it = parsed.find("token");
    if (it == parsed.end() || !it->is_string())
        return std::nullopt;
    // Two empty texts compare equal, so an empty m_token is ruled out separately; such a reader
    // admits nobody.
    if (!constantTimeEquals(it->get_ref<const std::string&>(), m_token) || m_token.empty())
        return std::nullopt;
    // The token is taken out before the line is passed on. The remaining members keep their order,
    // but the text is written anew and may differ in spacing from what was received.
    parsed.erase(it);
    return dumpCompact(parsed);
}

IpcConnectionReader::Step IpcConnectionReader::nextLine()
{
    for (;;) {
        // Starts behind the bytes an earlier call searched in vain, so a long line arriving in
        // small pieces is searched once.
        const std::size_t lf = m_buffer.find('\n', std::max(m_consumed, m_scanned));
        if (lf == std::string::npos) {
            m_scanned = m_buffer.size();
            if (pendingBytes() > kMaxLineBytes)
                return refuse(0, "a line over 1 MiB");
            return {};
        }
        std::string_view line = std::string_view(m_buffer).substr(m_consumed, lf - m_consumed);
        m_consumed = lf + 1;
        m_scanned = m_consumed;
        // The check above covers only unfinished lines; a long line that arrives together with its
        // line feed is caught here.
        if (line.size() > kMaxLineBytes)
            return refuse(0, "a line over 1 MiB");
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        // Blank lines are skipped even before the token line and do not count as the first line.
        if (line.empty())
            continue;

        Step step;
        step.kind = Step::Kind::Line;
        if (!m_authenticated) {
            std::optional<std::string> admitted = admitFirstLine(line);
            if (!admitted)
                return refuse(0, "a first line without the connector token");
            m_authenticated = true;
            step.line = std::move(*admitted);
        } else {
            step.line.assign(line);
        }
        // The first line that names a known host settles the key; after that no line is parsed for
        // it.
        if (m_senderKey.empty())
            m_senderKey = senderKeyOfLine(step.line);
        return step;
    }
}

IpcConnectionReader::Step IpcConnectionReader::nextRequest()
{
    const std::size_t headEnd = m_buffer.find("\r\n\r\n", m_consumed);
    if (headEnd == std::string::npos) {
        // This limit also bounds the repeated search, which starts again at the request line on
        // each call until the blank line arrives.
        if (pendingBytes() > kMaxHeaderBytes)
            return refuse(431, "a header block over 16 KiB");
        return {};
    }
    const std::size_t bodyStart = headEnd + 4;
    if (bodyStart - m_consumed > kMaxHeaderBytes)
        return refuse(431, "a header block over 16 KiB");

    HttpRequest request;
    const std::string_view head = std::string_view(m_buffer).substr(m_consumed, headEnd - m_consumed);
    const std::size_t lineEnd = head.find("\r\n");
    request.requestLine.assign(head.substr(0, lineEnd));
    request.method.assign(request.requestLine.substr(0, request.requestLine.find(' ')));
    std::string_view rest = lineEnd == std::string_view::npos ? std::string_view() : head.substr(lineEnd + 2);
    std::optional<std::string> contentLength;
    while (!rest.empty()) {
        const std::size_t end = rest.find("\r\n");
        const std::string_view field = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 2);
        const std::size_t colon = field.find(':');
        // Continuation lines of a folded header also end here or at the name check below, as they
        // begin with a blank.
        if (colon == 0 || colon == std::string_view::npos)
            return refuse(400, "a malformed header line");
        const std::string_view name = field.substr(0, colon);
        if (name.find_first_of(" \t") != std::string_view::npos)
            return refuse(400, "a malformed header name");
        std::string lowerName = lowerAscii(name);
        std::string value(trimmed(field.substr(colon + 1)));
        // Only Content-Length framing is understood, so this header is refused whatever its value.
        if (lowerName == "transfer-encoding")
            return refuse(400, "a chunked body");
        if (lowerName == "content-length") {
            // Repeats are accepted only with identical text: "5" twice passes, "5" and "05" do
            // not.
            if (!allDigits(value) || (contentLength && *contentLength != value))
                return refuse(400, "a malformed Content-Length");
            contentLength = value;
        }
        request.headers.emplace_back(std::move(lowerName), std::move(value));
    }

    std::size_t length = 0;
    if (contentLength) {
        // Leading zeros are dropped before the digits are counted: "0005" leaves "5". For "000"
        // the search finds nothing, min() picks the full size, and the empty rest gives length 0.
        const std::string_view digits = std::string_view(*contentLength).substr(
            std::min(contentLength->find_first_not_of('0'), contentLength->size()));
        // At most eight digits reach the sum below, so it stays under 100,000,000 and cannot
        // overflow.
        if (digits.size() > 8)
            return refuse(413, "a body over 1 MiB");
        for (char c : digits)
            length = length * 10 + static_cast<std::size_t>(c - '0');
        if (length > kMaxBodyBytes)
            return refuse(413, "a body over 1 MiB");
    }
    // Nothing has been consumed yet, so the next call parses the headers again and then finds more
    // of the body.
    if (m_buffer.size() - bodyStart < length)
        return {};
    // Bytes beyond Content-Length are thrown away with the buffer; a second request on the same
    // connection is not read.
    request.body.assign(m_buffer, bodyStart, length);
    m_finished = true;
    m_buffer.clear();
    m_consumed = 0;
    m_scanned = 0;
    Step step;
    step.kind = Step::Kind::Request;
    step.request = std::move(request);
    return step;
}

}  // namespace Kernova::Connectors
