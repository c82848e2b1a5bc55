// The connector port's reader over hostile bytes: the input is cut into
// pieces (sizes taken from its first byte) and fed to one connection, and
// every step it yields goes through the checks and replies the server makes.
#include "connectors/IpcWire.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

using namespace Kernova::Connectors;

namespace {
const std::string kToken(64, 'a');
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::size_t piece = 1 + data[0] % 64;
    const std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);

    IpcConnectionReader reader(kToken);
    for (std::size_t at = 0; at < input.size(); at += piece) {
        reader.append(input.substr(at, piece));
        for (;;) {
            IpcConnectionReader::Step step = reader.next();
            if (step.kind == IpcConnectionReader::Step::Kind::NeedMore)
                break;
            if (step.kind == IpcConnectionReader::Step::Kind::Line) {
                if (step.line.find(kToken) != std::string::npos && step.line.find("token") != std::string::npos
                    && reader.senderKey().empty())
                    (void)senderKeyOfLine(step.line);
            } else if (step.kind == IpcConnectionReader::Step::Kind::Request) {
                const HttpVerdict verdict = assessRequest(step.request, kToken, 48850);
                (void)messageOfRequest(step.request);
                (void)httpReply(verdict.status == 0 ? 200 : verdict.status, "{}", verdict.origin);
                if (verdict.preflight)
                    (void)preflightReply(verdict.origin);
            }
        }
    }
    (void)decodeDataValue(input);
    (void)isLoopbackHost(input, 48850);
    (void)isLoopbackOrigin(input);
    return 0;
}
