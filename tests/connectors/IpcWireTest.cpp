// The connector port's wire format without sockets: decoding, the loopback
// checks and the connection reader fed in awkward pieces.
#include "connectors/IpcWire.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Kernova::Connectors;

namespace {

// Checks the connector's wire parsing as plain functions and as a reader object, with no socket
// involved. The table tests hand text to decodeDataValue, senderKeyOfLine, the two loopback checks
// and assessRequest, and compare the answers. The reader tests append bytes to an
// IpcConnectionReader and then pull its steps out through drain. The 64-character token ties the
// tests together: it arrives inside a JSON line in one of them and as a bearer header in another.
const std::string kToken(64, 'c');

// Collects the steps that the bytes appended so far yield and stops at the first NeedMore, which
// is left out of the result. An empty vector therefore means that the reader is still waiting. The
// loop relies on the reader reaching NeedMore after a Refuse or a finished request too.
std::vector<IpcConnectionReader::Step> drain(IpcConnectionReader& reader)
{
    std::vector<IpcConnectionReader::Step> steps;
    for (;;) {
        IpcConnectionReader::Step step = reader.next();
        if (step.kind == IpcConnectionReader::Step::Kind::NeedMore)
            return steps;
        steps.push_back(std::move(step));
    }
}

TEST(IpcWire, DataValueDecodesLikeTheAffinityPlugInExpects)
{
    struct Case {
        const char* in;
        std::string out;
    };
    // An escape needs two characters after the percent sign and a hex digit as the first, so %4
    // and %G4 stay as they are. With a bad second character the first digit counts alone: %4G
    // gives the single byte 4 and the G is gone.
    const std::vector<Case> cases = {
        {"%7B%22a%22%7D", R"({"a"})"},
        {"one+two", "one two"},
        {"%4G", std::string("\x04", 1)},
        {"%zz", "%zz"},
        {"%G4", "%G4"},
        {"%4", "%4"},
        {"%", "%"},
        {"%e2%82%ac", "\xe2\x82\xac"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(decodeDataValue(c.in), c.out) << c.in;
}

TEST(IpcWire, SenderKeyComesFromClientAndHost)
{
    struct Case {
        const char* line;
        const char* key;
    };
    // The key is found inside longer text and in any letter case. When a client names two hosts,
    // their order in the text does not decide, as the third row shows. A client that is not a
    // string gives an empty key even though the host beside it would match, and so does JSON that
    // is not an object.
    const std::vector<Case> cases = {
        {R"({"client":"Adobe Illustrator","host":""})", "illustrator"},
        {R"({"host":"PHOTOSHOP 2025"})", "photoshop"},
        {R"({"client":"Kernova for InDesign and Photoshop"})", "photoshop"},
        {R"({"client":"Serif Affinity"})", "affinity"},
        {R"({"client":5,"host":"illustrator"})", ""},
        {R"(["illustrator"])", ""},
        {"illustrator", ""},
        {R"({"client":"Figma"})", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(senderKeyOfLine(c.line), c.key) << c.line;
}

TEST(IpcWire, OnlyLoopbackHostsAndOriginsPass)
{
    struct Case {
        const char* text;
        bool host;
        bool origin;
    };
    // A Host passes with a loopback name and either no port or exactly the given one, so 48851
    // fails against 48850. An Origin may carry another port, and the literal null passes as well.
    // A name that merely begins with a loopback name fails both checks.
    const std::vector<Case> cases = {
        {"127.0.0.1:48850", true, false},
        {"localhost", true, false},
        {"[::1]:48850", true, false},
        {"LOCALHOST:48850", true, false},
        {"127.0.0.1:48851", false, false},
        {"127.0.0.1.evil.example:48850", false, false},
        {"evil.example", false, false},
        {"null", false, true},
        {"http://127.0.0.1:3000", false, true},
        {"https://localhost", false, true},
        {"http://[::1]:8080", false, true},
        {"http://localhost.evil.example", false, false},
        {"file://", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isLoopbackHost(c.text, 48850), c.host) << c.text;
        EXPECT_EQ(isLoopbackOrigin(c.text), c.origin) << c.text;
    }
}

TEST(IpcWire, LinesArriveWholeWhateverThePieces)
{
    // The first line ends in CRLF and an empty line follows it. Two lines are expected in the end,
    // so the carriage return is dropped and the empty line yields no step.
    const std::string stream = R"({"token":")" + kToken + "\",\"client\":\"Adobe Photoshop\"}\r\n\n{\"action\":\"ping\"}\n";
    IpcConnectionReader reader(kToken);
    std::vector<std::string> lines;
    for (char c : stream) {
        reader.append(std::string_view(&c, 1));
        for (const auto& step : drain(reader)) {
            ASSERT_EQ(step.kind, IpcConnectionReader::Step::Kind::Line);
            lines.push_back(step.line);
        }
    }
    // The token member is taken out of the first line before it is handed on. The second line
    // carries no token and still arrives, because the first one authenticated the connection.
    EXPECT_EQ(lines, (std::vector<std::string>{R"({"client":"Adobe Photoshop"})", R"({"action":"ping"})"}));
    EXPECT_EQ(reader.senderKey(), "photoshop");
    EXPECT_TRUE(reader.authenticated());
}

TEST(IpcWire, HttpRequestsAreReadToTheirLength)
{
    struct Case {
        const char* name;
        std::string head;
        std::string body;
        int refusal;  // 0 when the request is accepted
    };
    // 1 MiB is 1048576 bytes, so 1048577 is the first length that is refused. The huge length does
    // not fit 64 bits and must still give 413, neither wrapping to a small number nor counting as
    // malformed.
    const std::vector<Case> cases = {
        {"body after the headers", "POST / HTTP/1.1\r\nContent-Length: 7\r\n\r\n", R"({"a":1})", 0},
        {"no body", "GET /poll HTTP/1.1\r\nHost: localhost\r\n\r\n", "", 0},
        {"length beyond 1 MiB", "POST / HTTP/1.1\r\nContent-Length: 1048577\r\n\r\n", "", 413},
        {"huge length", "POST / HTTP/1.1\r\nContent-Length: 99999999999999999999999\r\n\r\n", "", 413},
        {"length not a number", "POST / HTTP/1.1\r\nContent-Length: 7x\r\n\r\n", "", 400},
        {"two different lengths", "POST / HTTP/1.1\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\n", "", 400},
        {"chunked", "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n", "", 400},
        {"header without a colon", "GET / HTTP/1.1\r\nbroken\r\n\r\n", "", 400},
        {"headers over 16 KiB", "GET / HTTP/1.1\r\nX: " + std::string(kMaxHeaderBytes, 'x') + "\r\n\r\n", "", 431},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IpcConnectionReader reader(kToken);
        reader.append(c.head);
        auto steps = drain(reader);
        if (c.refusal != 0) {
            // The head alone is enough for a refusal, and it comes once.
            ASSERT_EQ(steps.size(), 1u);
            EXPECT_EQ(steps[0].kind, IpcConnectionReader::Step::Kind::Refuse);
            EXPECT_EQ(steps[0].status, c.refusal);
            continue;
        }
        if (!c.body.empty()) {
            // The 7-byte body goes in as 3 bytes and then 4 with extra text behind them. No step
            // may appear before the last append, and the extra text must not leak into the body.
            EXPECT_TRUE(steps.empty());
            reader.append(c.body.substr(0, 3));
            EXPECT_TRUE(drain(reader).empty());
            reader.append(c.body.substr(3) + "trailing bytes are not part of the body");
            steps = drain(reader);
        }
        ASSERT_EQ(steps.size(), 1u);
        EXPECT_EQ(steps[0].kind, IpcConnectionReader::Step::Kind::Request);
        EXPECT_EQ(steps[0].request.body, c.body);
        EXPECT_EQ(reader.dialect(), IpcConnectionReader::Dialect::Http);
    }
}

TEST(IpcWire, RequestsNeedLoopbackHostNoForeignOriginAndTheToken)
{
    const std::string bearer = "Bearer " + kToken;
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> headers;
        std::string method;
        int status;
        bool preflight;
    };
    // The rows fix the order of the checks: Host, then Origin, then token. A foreign Origin
    // without a token gives 403 and not 401, and a preflight passes with no token at all. A token
    // one character short gives 401.
    const std::vector<Case> cases = {
        {"accepted", {{"host", "127.0.0.1:48850"}, {"authorization", bearer}}, "GET", 0, false},
        {"scheme in any case", {{"host", "localhost"}, {"authorization", "bearer " + kToken}}, "GET", 0, false},
        {"no Host", {{"authorization", bearer}}, "GET", 403, false},
        {"foreign Origin before the token", {{"host", "localhost"}, {"origin", "https://x.example"}}, "GET", 403, false},
        {"preflight without token", {{"host", "localhost"}, {"origin", "null"}}, "OPTIONS", 0, true},
        {"no token", {{"host", "localhost"}}, "POST", 401, false},
        {"token prefix only", {{"host", "localhost"}, {"authorization", "Bearer " + kToken.substr(0, 63)}}, "GET", 401,
         false},
        {"other scheme", {{"host", "localhost"}, {"authorization", "Basic " + kToken}}, "GET", 401, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HttpRequest request;
        request.method = c.method;
        request.requestLine = c.method + " /poll HTTP/1.1";
        request.headers = c.headers;
        const HttpVerdict verdict = assessRequest(request, kToken, 48850);
        EXPECT_EQ(verdict.status, c.status);
        EXPECT_EQ(verdict.preflight, c.preflight);
        // The reason must not repeat the token, whether the request is accepted or refused.
        EXPECT_EQ(verdict.reason.find(kToken), std::string::npos);
    }
}

}  // namespace
