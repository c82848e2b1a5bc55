#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// The answer of the remote matcher service, read as untrusted bytes: plain
// C++ so the parser can be fuzzed alone.
namespace Kernova::Matcher {

// One match of the answer, with the defaults of missing or mistyped keys.
struct RemoteMatch {
    int score = 0;        // 0..100
    int weight = 400;     // 1..1000
    std::string family;
    std::string subfamily;
    std::string downloadUrl;
    std::string filePath;
    std::string scoreFormatted;
    std::string format = "TTF";
    std::string category = "Sans-serif";
    std::string matchedChars;
};

// Limits on what an answer may hold.
inline constexpr std::size_t kRemoteReplyMaxBytes = 2 * 1024 * 1024;
inline constexpr int kRemoteReplyMaxDepth = 16;
inline constexpr std::size_t kRemoteTextMaxLength = 2048;

// The matches of an answer, in order, at most `maxMatches`. An answer that
// is too large, too deeply nested, not JSON, not an object, or without a
// "matches" array gives none. Numbers with a fraction count as missing;
// scores are clamped to 0..100, weights to 1..1000; longer texts than
// kRemoteTextMaxLength and texts with control characters count as missing.
// A match without a family is left out.
std::vector<RemoteMatch> parseRemoteMatcherReply(std::string_view body, std::size_t maxMatches);

}  // namespace Kernova::Matcher
