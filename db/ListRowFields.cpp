/*
 * Reads the wanted members of one JSON object in a single forward pass, without copying any text.
 * The scanner holds the position and checks the grammar step by step, while read decides for each
 * key whether to keep its value or skip it. Each step either moves past what it accepted or
 * reports failure, and the first failure ends the whole read with false. Values found before a
 * failure stay in the fields, so the result counts only when read returns true.
 */
#include "db/ListRowFields.h"

#include <cstddef>
#include <utility>

namespace Kernova {

namespace {

// Bounds the recursion of skipValue, so that a deeply nested document cannot exhaust the stack.
constexpr int kDeepestNesting = 32;
// The largest 18-digit number, 999999999999999999, is below the 64-bit limit of about 9.22e18,
// while some 19-digit numbers are above it.
constexpr std::size_t kLongestWholeNumber = 18;  // digits that always fit in 64 bits

// A forward reader over one document; every step says whether the text was
// what the grammar allows there.
class Scanner {
public:
    explicit Scanner(std::string_view text) : m_text(text) {}

    bool atEnd() const { return m_at >= m_text.size(); }
    // The end reads as a NUL character, which no grammar step accepts, so callers can test the
    // next character without a separate end check.
    char peek() const { return atEnd() ? '\0' : m_text[m_at]; }

    void skipSpace()
    {
        while (!atEnd()) {
            const char c = m_text[m_at];
            if (c != ' ' && c != '\t' && c != '\n' && c != '\r')
                return;
            ++m_at;
        }
    }

    // Moves only on a match, so a caller can try one character and then another at the same place.
    bool take(char c)
    {
        if (peek() != c)
            return false;
        ++m_at;
        return true;
    }

    // A string after its opening quote. `plain` says whether it holds no
    // escape sequence; `raw` is its text between the quotes.
    bool string(std::string_view& raw, bool& plain)
    {
        const std::size_t start = m_at;
        plain = true;
        while (!atEnd()) {
            // Unsigned, so that UTF-8 bytes from 0x80 up do not turn negative and get refused as
            // control characters.
            const unsigned char c = static_cast<unsigned char>(m_text[m_at]);
            if (c < 0x20)
                return false;
            if (c == '"') {
                raw = m_text.substr(start, m_at - start);
                ++m_at;
                return true;
            }
            if (c == '\\') {
                plain = false;
                ++m_at;
                if (atEnd())
                    return false;
                const char e = m_text[m_at];
                if (e == 'u') {
                    for (int i = 1; i <= 4; ++i) {
                        if (m_at + static_cast<std::size_t>(i) >= m_text.size() || !isHex(m_text[m_at + i]))
                            return false;
                    }
                    m_at += 4;
                } else if (e != '"' && e != '\\' && e != '/' && e != 'b' && e != 'f' && e != 'n' && e != 'r'
                           && e != 't') {
                    return false;
                }
            }
            ++m_at;
        }
        return false;
    }

    // A number; `whole` is its text when it is an integer without fraction
    // or exponent.
    bool number(std::string_view& whole)
    {
        const std::size_t start = m_at;
        take('-');
        // A leading zero stands alone. In 012 the number ends after the 0, and the caller then
        // fails on the 1, where it expects a comma or a closing bracket.
        if (take('0')) {
        } else if (isDigit(peek())) {
            while (isDigit(peek()))
                ++m_at;
        } else {
            return false;
        }
        bool integer = true;
        if (take('.')) {
            integer = false;
            if (!isDigit(peek()))
                return false;
            while (isDigit(peek()))
                ++m_at;
        }
        if (peek() == 'e' || peek() == 'E') {
            integer = false;
            ++m_at;
            // At most one sign is taken: the minus is tried only when there was no plus, so 1e+-5
            // fails at the digit check.
            if (!take('+'))
                take('-');
            if (!isDigit(peek()))
                return false;
            while (isDigit(peek()))
                ++m_at;
        }
        // An empty view marks a valid number that is no plain integer: 1.5 and 1e3 succeed with
        // nothing in `whole`.
        whole = integer ? m_text.substr(start, m_at - start) : std::string_view();
        return true;
    }

    // Compares without looking at what follows. In nullx the word matches, and the caller fails on
    // the x when it looks for a separator.
    bool literal(std::string_view word)
    {
        if (m_text.substr(m_at, word.size()) != word)
            return false;
        m_at += word.size();
        return true;
    }

    // Any value, its content not kept.
    bool skipValue(int depth)
    {
        // A member of the top object starts at depth 1, so a value at depth 32 is still read and
        // one at depth 33 is refused.
        if (depth > kDeepestNesting)
            return false;
        skipSpace();
        const char c = peek();
        if (c == '"') {
            ++m_at;
            std::string_view raw;
            bool plain = false;
            return string(raw, plain);
        }
        if (c == '{' || c == '[') {
            ++m_at;
            const char close = c == '{' ? '}' : ']';
            skipSpace();
            // An empty container is accepted only here, before the loop. After a comma another
            // element is required, so [1,] fails.
            if (take(close))
                return true;
            for (;;) {
                if (c == '{') {
                    skipSpace();
                    std::string_view key;
                    bool plain = false;
                    if (!take('"') || !string(key, plain))
                        return false;
                    skipSpace();
                    if (!take(':'))
                        return false;
                }
                if (!skipValue(depth + 1))
                    return false;
                skipSpace();
                if (take(close))
                    return true;
                if (!take(','))
                    return false;
            }
        }
        if (c == 't')
            return literal("true");
        if (c == 'f')
            return literal("false");
        if (c == 'n')
            return literal("null");
        // Whatever is left must be a number. The end of the text and stray characters fail there
        // as well.
        std::string_view whole;
        return number(whole);
    }

private:
    static bool isDigit(char c) { return c >= '0' && c <= '9'; }
    static bool isHex(char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

    std::string_view m_text;
    std::size_t m_at = 0;
};

enum class Wanted { None, StyleName, Version, PrimaryScript, LicenseCategory, Source, Designer, Foundry, GlyphCount };

Wanted wantedKey(std::string_view key)
{
    static constexpr std::pair<std::string_view, Wanted> kKeys[] = {
        {"styleName", Wanted::StyleName}, {"version", Wanted::Version},   {"primaryScript", Wanted::PrimaryScript},
        {"licenseCategory", Wanted::LicenseCategory}, {"source", Wanted::Source}, {"designer", Wanted::Designer},
        {"foundry", Wanted::Foundry},
        {"glyphCount", Wanted::GlyphCount},
    };
    for (const auto& [name, wanted] : kKeys) {
        if (key == name)
            return wanted;
    }
    return Wanted::None;
}

// Expects text that number() has accepted as an integer, since the characters are not checked
// again. "-42" gives the digits "42", the value runs 4, 42, and the sign is applied last.
std::optional<int64_t> wholeNumber(std::string_view text)
{
    const bool negative = !text.empty() && text.front() == '-';
    const std::string_view digits = negative ? text.substr(1) : text;
    // Longer numbers are refused even where they would fit, which spares an overflow check in the
    // loop.
    if (digits.empty() || digits.size() > kLongestWholeNumber)
        return std::nullopt;
    int64_t value = 0;
    for (const char c : digits)
        value = value * 10 + (c - '0');
    return negative ? -value : value;
}

}  // namespace

bool ListRowFields::read(std::string_view document, ListRowFields& fields)
{
    // Indexed by the value of Wanted, so it needs one slot per enumerator, None included, and must
    // grow with the enum.
    bool seen[9] = {};
    Scanner scan(document);
    scan.skipSpace();
    if (!scan.take('{'))
        return false;
    scan.skipSpace();
    if (!scan.take('}')) {
        for (;;) {
            scan.skipSpace();
            std::string_view key;
            bool plainKey = false;
            if (!scan.take('"') || !scan.string(key, plainKey) || !plainKey)
                return false;
            scan.skipSpace();
            if (!scan.take(':'))
                return false;
            scan.skipSpace();
            const Wanted wanted = wantedKey(key);
            if (wanted == Wanted::None) {
                if (!scan.skipValue(1))
                    return false;
            } else {
                bool& once = seen[static_cast<int>(wanted)];
                if (once)
                    return false;
                // Set before the value is read, so a null counts as well: a null followed by a
                // second value for the same key is refused.
                once = true;
                // A failed literal leaves the position alone, so the branches below start at the
                // same character.
                if (scan.literal("null")) {
                    // A null reads as an absent value.
                } else if (wanted == Wanted::GlyphCount) {
                    std::string_view whole;
                    // The empty check turns away fractions and exponents, such as 12.0, which are
                    // valid JSON but no whole number.
                    if (!scan.number(whole) || whole.empty())
                        return false;
                    fields.glyphCount = wholeNumber(whole);
                    if (!fields.glyphCount)
                        return false;
                } else {
                    std::string_view raw;
                    bool plain = false;
                    if (!scan.take('"') || !scan.string(raw, plain) || !plain)
                        return false;
                    switch (wanted) {
                    // The raw text can stand as the value because strings with escapes were
                    // refused above. It is a view, so the document must outlive the fields.
                    case Wanted::StyleName: fields.styleName = raw; break;
                    case Wanted::Version: fields.version = raw; break;
                    case Wanted::PrimaryScript: fields.primaryScript = raw; break;
                    case Wanted::LicenseCategory: fields.licenseCategory = raw; break;
                    case Wanted::Source: fields.source = raw; break;
                    case Wanted::Designer: fields.designer = raw; break;
                    case Wanted::Foundry: fields.foundry = raw; break;
                    default: break;
                    }
                }
            }
            scan.skipSpace();
            if (scan.take('}'))
                break;
            if (!scan.take(','))
                return false;
        }
    }
    scan.skipSpace();
    // Only white space may follow the closing brace; further text makes the document unreadable
    // here.
    return scan.atEnd();
}

}  // namespace Kernova
