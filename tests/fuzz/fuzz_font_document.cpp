// libFuzzer target for the catalogue's stored-document reader. A row's
// metadata_json text may come from a restored backup, so it is read here the
// way FontDatabase::getFont reads it: parsed with exceptions, comments not
// allowed, a parse or type error making the row a miss. Whatever the reader
// accepts must write a document that reads back to the very same document.
// The raw bytes also go through sanitizeUtf8.
//
// Built by tests/fuzz/document/build.sh; not part of the normal build.

#include "db/FontDocument.h"

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace {

// Length of the sequence a lead byte starts, 0 for a byte that cannot lead.
std::size_t sequenceLength(unsigned char c)
{
    if (c < 0x80)
        return 1;
    if ((c & 0xE0) == 0xC0)
        return 2;
    if ((c & 0xF0) == 0xE0)
        return 3;
    if ((c & 0xF8) == 0xF0)
        return 4;
    return 0;
}

bool isContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// What sanitizeUtf8 promises: whole lead/continuation sequences, no zero
// byte. Overlong forms and surrogates are allowed through by design.
bool isStructurallyUtf8(std::string_view s)
{
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        const std::size_t length = sequenceLength(c);
        if (c == 0 || length == 0 || i + length > s.size())
            return false;
        for (std::size_t k = 1; k < length; ++k)
            if (!isContinuation(static_cast<unsigned char>(s[i + k])))
                return false;
        i += length;
    }
    return true;
}

// Strict UTF-8 (no overlong form, no surrogate, nothing above U+10FFFF), as a
// stored document must be.
bool isStrictUtf8(std::string_view s)
{
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        const std::size_t length = sequenceLength(c);
        if (length == 0 || i + length > s.size())
            return false;
        uint32_t cp = length == 1 ? c : (c & (0x7F >> length));
        for (std::size_t k = 1; k < length; ++k) {
            const auto b = static_cast<unsigned char>(s[i + k]);
            if (!isContinuation(b))
                return false;
            cp = (cp << 6) | (b & 0x3F);
        }
        static constexpr uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < kSmallest[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += length;
    }
    return true;
}

void checkSanitizer(std::string_view bytes)
{
    const std::string clean = Kernova::sanitizeUtf8(bytes);
    if (!isStructurallyUtf8(clean))
        __builtin_trap();
    // Every byte but a zero one yields exactly one output byte.
    std::size_t zeros = 0;
    for (char c : bytes)
        zeros += c == 0;
    if (clean.size() != bytes.size() - zeros)
        __builtin_trap();
    // Clean text passes through unchanged.
    if (Kernova::sanitizeUtf8(clean) != clean)
        __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    checkSanitizer(bytes);

    nlohmann::json document;
    try {
        document = nlohmann::json::parse(bytes, nullptr, true, false);
    } catch (const nlohmann::json::exception&) {
        return 0;  // not JSON: the row is a miss
    }
    Kernova::CachedFontEntry first;
    try {
        first = Kernova::fontEntryFromJson(document);
    } catch (const nlohmann::json::type_error&) {
        return 0;  // wrong kinds: the row is a miss
    }
    // Anything else thrown above escapes and is reported as a crash.

    const std::string written = Kernova::serializeFontDocument(first);
    if (!isStrictUtf8(written))
        __builtin_trap();
    const nlohmann::json reread = nlohmann::json::parse(written, nullptr, false, false);
    if (reread.is_discarded() || !reread.is_object() || reread.size() != 48)
        __builtin_trap();
    Kernova::CachedFontEntry second;
    try {
        second = Kernova::fontEntryFromJson(reread);
    } catch (...) {
        __builtin_trap();  // our own document does not read back
    }
    if (Kernova::serializeFontDocument(second) != written)
        __builtin_trap();
    if (second.fileSize != first.fileSize || second.lastWriteTime != first.lastWriteTime)
        __builtin_trap();
    return 0;
}
