// libFuzzer target for the remote matcher's answer: whatever the service
// (or anything posing as it) sends, the reader gives at most the asked
// number of matches, each with a family and values inside their ranges.

#include "matcher/RemoteMatcherReply.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

using namespace Kernova::Matcher;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (const std::size_t cap : {std::size_t(40), std::size_t(1)}) {
        const auto matches = parseRemoteMatcherReply(text, cap);
        if (matches.size() > cap)
            std::abort();
        for (const RemoteMatch& m : matches) {
            if (m.family.empty() || m.score < 0 || m.score > 100 || m.weight < 1 || m.weight > 1000)
                std::abort();
            for (const std::string* s : {&m.family, &m.subfamily, &m.downloadUrl, &m.filePath, &m.scoreFormatted,
                                         &m.format, &m.category, &m.matchedChars})
                if (s->size() > kRemoteTextMaxLength)
                    std::abort();
        }
    }
    return 0;
}
