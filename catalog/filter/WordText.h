#pragma once

#include <QStringView>

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

// A name or path as the name rules' word tests read it: one byte for each
// UTF-16 unit, with letter case ignored. An ASCII letter becomes its lower
// case; another unit whose lower case (or case fold) is ASCII becomes that
// character (the Kelvin sign a "k"); every other unit becomes 0x80, which no
// word holds. Words are lower-case ASCII, so a word is found by a byte
// search instead of a scan of the UTF-16 text that folds each unit again for
// every word, and positions (an ending, a length) stay those of the text.
class WordText {
public:
    explicit WordText(QStringView text);

    bool holds(std::string_view word) const { return m_bytes.find(word) != std::string::npos; }
    bool holdsAny(std::span<const std::string_view> words) const;
    bool holdsAny(std::initializer_list<std::string_view> words) const;
    bool endsWith(std::string_view word) const;
    bool endsWithAny(std::initializer_list<std::string_view> words) const;
    bool equals(std::string_view word) const { return m_bytes == word; }
    bool startsWith(std::string_view word) const { return std::string_view(m_bytes).substr(0, word.size()) == word; }

private:
    std::string m_bytes;
};
