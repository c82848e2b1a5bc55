/*
 * Puts outside text into a form that stays on one line, and cuts UTF-8 text to a byte limit. The
 * byte version of escapePeerText() holds the escaping rules; the QString version hands it single
 * control characters and backslashes, and itself escapes the line separators beyond ASCII.
 */
#include "connectors/PeerText.h"

namespace Kernova::Connectors {

std::string escapePeerText(std::string_view text)
{
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        // Unsigned, because a plain char may be negative, and every byte of a multi-byte UTF-8
        // sequence would then count as below 0x20.
        const auto u = static_cast<unsigned char>(c);
        if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else if (c == '\t')
            out += "\\t";
        else if (c == '\\')
            out += "\\\\";
        else if (u < 0x20 || u == 0x7f) {
            out += "\\x";
            out.push_back(kHex[u >> 4]);
            out.push_back(kHex[u & 0xf]);
        } else
            out.push_back(c);
    }
    return out;
}

QString escapePeerText(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // Unicode line and paragraph separators end a line for some readers too.
        if (u == 0x2028 || u == 0x2029 || u == 0x85)
            out += QStringLiteral("\\u%1").arg(static_cast<int>(u), 4, 16, QLatin1Char('0'));
        else if (u < 0x20 || u == 0x7f || u == '\\')
            out += QString::fromStdString(escapePeerText(QString(c).toStdString()));
        else
            out += c;
    }
    return out;
}

std::string truncateUtf8(std::string_view text, std::size_t maxBytes)
{
    if (text.size() <= maxBytes)
        return std::string(text);
    std::size_t end = maxBytes;
    // Step back over continuation bytes to the start of the cut sequence.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    // With the bytes 61 C3 A9 and a limit of 2, text[2] is a continuation byte, so `end` steps
    // back to 1 and only 61 is kept.
    return std::string(text.substr(0, end));
}

}  // namespace Kernova::Connectors
