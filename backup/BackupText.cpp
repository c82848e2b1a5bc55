/*
 * Stateless text helpers for names, paths, tag ids and accounts. Names, paths and ids are handled
 * byte by byte, while the account functions go through QString so that they count characters
 * rather than UTF-8 bytes.
 */
#include "backup/BackupText.h"

#include "platform/AsciiText.h"

#include <QString>

#include <array>

namespace Kernova::Backup {

std::string normalizeNameKey(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        // Bytes of non-ASCII characters fail all three ranges and vanish, so "Été 9" gives "t9". A
        // name without any ASCII letter or digit gives an empty key.
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
            out.push_back(Text::lowerAscii(c));
    }
    return out;
}

std::string toForwardSlashes(std::string_view text)
{
    std::string out(text);
    for (char& c : out) {
        if (c == '\\')
            c = '/';
    }
    return out;
}

std::string fileNameOf(std::string_view path)
{
    const auto cut = path.find_last_of("/\\");
    return std::string(cut == std::string_view::npos ? path : path.substr(cut + 1));
}

std::string baseNameOf(std::string_view path)
{
    std::string name = fileNameOf(path);
    // The directory is already cut off, so a dot in a folder name does not count. "a/b.tar.gz"
    // gives "b.tar", and ".conf" gives an empty name.
    const auto dot = name.rfind('.');
    if (dot != std::string::npos)
        name.resize(dot);
    return name;
}

bool isSystemTagId(std::string_view id)
{
    static constexpr std::array<std::string_view, 12> kIds = {
        "tag-sans-serif", "tag-serif",    "tag-slab-serif", "tag-script", "tag-display",   "tag-monospace",
        "tag-blackletter", "tag-symbol", "tag-variable",   "tag-color",  "tag-condensed", "tag-all-caps"};
    for (std::string_view known : kIds) {
        // Exact and case-sensitive: "Tag-Serif" is not a built-in id.
        if (known == id)
            return true;
    }
    return false;
}

std::string accountTag(std::string_view email)
{
    // Characters, not bytes: a non-ASCII letter becomes one "_".
    const QString trimmed = QString::fromUtf8(email.data(), static_cast<qsizetype>(email.size())).trimmed();
    std::string out;
    out.reserve(static_cast<std::size_t>(trimmed.size()));
    for (const QChar c : trimmed) {
        const char16_t u = c.unicode();
        const bool keep = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_';
        if (c.isLowSurrogate())
            continue;  // the high half already gave its "_"
        out.push_back(keep ? static_cast<char>(u) : '_');
    }
    return out;
}

std::string maskEmail(std::string_view email)
{
    const QString text = QString::fromUtf8(email.data(), static_cast<qsizetype>(email.size())).trimmed();
    const qsizetype at = text.lastIndexOf(QLatin1Char('@'));
    // at is -1 without an "@" and 0 with nothing before it; the second test catches an empty
    // domain, as in "joe@".
    if (at < 1 || at == text.size() - 1)
        return "***";
    return (text.left(1) + QStringLiteral("***") + text.mid(at)).toStdString();
}

}  // namespace Kernova::Backup
