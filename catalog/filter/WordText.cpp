/*
 * Folds a text to bytes once, in the constructor, so that the word tests can compare bytes
 * directly; words must therefore be given in lower case.
 */
#include "catalog/filter/WordText.h"

#include "platform/AsciiText.h"

#include <QChar>

namespace {

char wordByte(char16_t unit)
{
    if (unit < 0x80)
        return static_cast<char>(Kernova::Text::lowerAscii(unit));
    const char32_t lower = QChar::toLower(static_cast<char32_t>(unit));
    if (lower < 0x80)
        return static_cast<char>(lower);
    // The long s (U+017F) is already lower case and stays outside ASCII above; its case fold is
    // "s", which this step finds.
    const char32_t folded = QChar::toCaseFolded(static_cast<char32_t>(unit));
    if (folded < 0x80)
        return static_cast<char>(folded);
    return static_cast<char>(0x80);
}

}  // namespace

WordText::WordText(QStringView text)
{
    m_bytes.resize(static_cast<size_t>(text.size()));
    const char16_t* units = text.utf16();
    for (qsizetype i = 0; i < text.size(); ++i)
        m_bytes[static_cast<size_t>(i)] = wordByte(units[i]);
}

bool WordText::holdsAny(std::span<const std::string_view> words) const
{
    // An empty list of words gives false.
    for (const std::string_view w : words) {
        if (holds(w))
            return true;
    }
    return false;
}

bool WordText::holdsAny(std::initializer_list<std::string_view> words) const
{
    return holdsAny(std::span<const std::string_view>(words.begin(), words.size()));
}

bool WordText::endsWith(std::string_view word) const
{
    // The size is tested first because the subtraction would wrap round for a word longer than the
    // text. An empty word matches any text.
    return m_bytes.size() >= word.size() && std::string_view(m_bytes).substr(m_bytes.size() - word.size()) == word;
}

bool WordText::endsWithAny(std::initializer_list<std::string_view> words) const
{
    for (const std::string_view w : words) {
        if (endsWith(w))
            return true;
    }
    return false;
}
