/*
 * Reads Wine's text registry files into memory and answers lookups by key path and value name.
 * load() checks and reads the file, then parse() goes through it line by line, with readEscaped()
 * decoding paths, names and strings. Keys stay in m_keys in file order and with their spelling,
 * while m_index maps the lower-case path to the position there. value() uses that index; subkeys()
 * scans the list.
 */
#include "connectors/WineRegistryFile.h"

#include "platform/AsciiText.h"

#include <fstream>
#include <sys/stat.h>

namespace Kernova::Connectors {

namespace {

// Each range takes one byte more, with six bits in every byte after the first: U+65B0 becomes E6
// 96 B0. Surrogates must not come here, as they are no characters of their own; putUnit in
// readEscaped() pairs or replaces them first.
void appendUtf8(std::string& out, std::uint32_t code)
{
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Reads escaped text from `at` up to the unescaped `end` character. Wine
// writes "\\", "\"", "\n", "\r", "\t", "\0" and "\x" with up to four
// hexadecimal digits of a UTF-16 unit; surrogate pairs are joined, a lone
// surrogate becomes U+FFFD. Returns false when `end` never comes.
bool readEscaped(std::string_view line, std::size_t& at, char end, std::string& out)
{
    // A high surrogate waits here until the next unit shows whether it is paired. Zero can mean
    // "none", since a high surrogate is at least 0xD800.
    std::uint32_t pendingHigh = 0;
    auto putUnit = [&](std::uint32_t unit) {
        if (pendingHigh != 0) {
            if (unit >= 0xDC00 && unit <= 0xDFFF) {
                // D83D and DE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600.
                appendUtf8(out, 0x10000 + ((pendingHigh - 0xD800) << 10) + (unit - 0xDC00));
                pendingHigh = 0;
                return;
            }
            // Only the waiting surrogate is replaced; the new unit still goes through the tests
            // below and may itself start a pair.
            appendUtf8(out, 0xFFFD);
            pendingHigh = 0;
        }
        if (unit >= 0xD800 && unit <= 0xDBFF)
            pendingHigh = unit;
        else if (unit >= 0xDC00 && unit <= 0xDFFF)
            appendUtf8(out, 0xFFFD);
        else
            appendUtf8(out, unit);
    };
    auto flush = [&] {
        if (pendingHigh != 0)
            appendUtf8(out, 0xFFFD);
        pendingHigh = 0;
    };
    while (at < line.size()) {
        const char c = line[at];
        // An `end` character after a backslash never gets here, because the escape branch consumes
        // both at once. `at` is left just behind the end character, where the caller reads on.
        if (c == end) {
            flush();
            ++at;
            return true;
        }
        if (c != '\\') {
            flush();
            // Bytes are copied one by one, so text that is already UTF-8 passes unchanged.
            out += c;
            ++at;
            continue;
        }
        // A backslash as the last character has nothing to escape, and the end character can no
        // longer follow.
        if (at + 1 >= line.size())
            return false;
        const char e = line[at + 1];
        at += 2;
        if (e == 'x') {
            std::uint32_t unit = 0;
            int digits = 0;
            // Stops after four digits or at the first other character: "\x65e5a" is the unit 65E5
            // followed by the letter "a".
            while (digits < 4 && at < line.size() && hexDigit(line[at]) >= 0) {
                unit = unit * 16 + static_cast<std::uint32_t>(hexDigit(line[at]));
                ++at;
                ++digits;
            }
            if (digits == 0) {
                flush();
                out += 'x';
            } else {
                putUnit(unit);
            }
            continue;
        }
        // Any escape other than a "\x" unit separates two surrogate halves, so a waiting one is
        // written out first.
        flush();
        switch (e) {
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case '0': out += '\0'; break;
        default: out += e; break;  // "\\", "\"" and anything else as itself
        }
    }
    return false;
}

std::string_view trimmed(std::string_view text)
{
    // Removing "\r" lets files with CR LF line ends read like those with LF.
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\r'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

}  // namespace

WineRegistryFile WineRegistryFile::parse(std::string_view text)
{
    WineRegistryFile file;
    Key* current = nullptr;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t stop = text.find('\n', start);
        if (stop == std::string_view::npos)
            stop = text.size();
        const std::string_view line = trimmed(text.substr(start, stop - start));
        // A last line without LF sets `stop` to the text size, so `start` passes the end and the
        // loop finishes.
        start = stop + 1;
        if (line.empty())
            continue;
        if (line.front() == '[') {
            // Cleared before the header is read: when the path is broken, the values below it are
            // dropped and do not land in the key before.
            current = nullptr;
            std::size_t at = 1;
            std::string path;
            // Whatever follows the closing bracket on the line, such as the time Wine writes
            // there, is ignored.
            if (!readEscaped(line, at, ']', path) || path.empty())
                continue;
            const std::string lower = Text::lowerAscii(path);
            const auto found = file.m_index.find(lower);
            if (found != file.m_index.end()) {
                // A key that appears again is continued, so its values join the earlier ones.
                current = &file.m_keys[found->second];
            } else {
                // The size before push_back() is the position of the new key, so the index entry
                // has to be made first.
                file.m_index.emplace(lower, file.m_keys.size());
                file.m_keys.push_back(Key{std::move(path), {}});
                // push_back() may move the whole vector, so the pointer is taken afterwards and
                // never kept across another insertion.
                current = &file.m_keys.back();
            }
            continue;
        }
        if (current == nullptr)
            continue;
        std::string name;
        std::size_t at = 0;
        if (line.front() == '@') {
            // The default value has no name and is stored under the empty one, so value(path, "")
            // returns it.
            at = 1;
        } else if (line.front() == '"') {
            at = 1;
            if (!readEscaped(line, at, '"', name))
                continue;
        } else {
            continue;  // comments, meta lines, continuations of binary data
        }
        if (at >= line.size() || line[at] != '=')
            continue;
        ++at;
        std::string_view rest = line.substr(at);
        // "str(2):" marks a string with environment variables, such as "%SystemRoot%"; they are
        // kept as written and not expanded.
        if (rest.substr(0, 7) == "str(2):")
            rest.remove_prefix(7);
        if (rest.empty() || rest.front() != '"')
            continue;  // dword:, hex:, hex(n): and str(n) other than 2
        std::size_t valueAt = 1;
        std::string value;
        if (!readEscaped(rest, valueAt, '"', value))
            continue;
        // When a name comes twice in a key, in any mix of upper and lower case ASCII letters, the
        // later value wins.
        current->values[Text::lowerAscii(name)] = std::move(value);
    }
    return file;
}

std::optional<WineRegistryFile> WineRegistryFile::load(const std::string& path, std::string* error)
{
    struct stat info {};
    // Only regular files go on, as opening a named pipe could block and its size says nothing.
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        if (error)
            *error = "not a file: " + path;
        return std::nullopt;
    }
    if (info.st_size > kMaxFileBytes) {
        if (error)
            *error = "registry file over " + std::to_string(kMaxFileBytes / (1024 * 1024)) + " MiB: " + path;
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (error)
            *error = "cannot open " + path;
        return std::nullopt;
    }
    // One byte past the size seen, so that a file grown past the limit since
    // the stat is still refused; never more than the limit is kept.
    std::string text(static_cast<std::size_t>(info.st_size) + 1, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    // Asking for one byte too many normally ends in a failed stream state, so the byte count
    // decides here and not the stream.
    const std::streamsize got = in.gcount();
    // For a file seen with 100 bytes, 101 are asked for: getting all of them means it grew. Fewer
    // than 100 are accepted, and parse() works on what came.
    if (got > info.st_size) {
        if (error)
            *error = "registry file grew while it was read: " + path;
        return std::nullopt;
    }
    text.resize(static_cast<std::size_t>(got));
    return parse(text);
}

// A missing key, a missing value and an empty string all give an empty result, so a caller cannot
// tell them apart. Key paths are given with single backslashes, as parse() has already decoded the
// doubled ones.
std::string WineRegistryFile::value(std::string_view keyPath, std::string_view name) const
{
    const auto key = m_index.find(Text::lowerAscii(keyPath));
    if (key == m_index.end())
        return {};
    const auto& values = m_keys[key->second].values;
    const auto found = values.find(Text::lowerAscii(name));
    return found == values.end() ? std::string() : found->second;
}

std::vector<std::string> WineRegistryFile::subkeys(std::string_view keyPath) const
{
    // The closing backslash keeps "Software\Wine" from matching "Software\WineTools".
    const std::string prefix = Text::lowerAscii(keyPath) + '\\';
    std::vector<std::string> names;
    std::unordered_map<std::string, bool> seen;
    for (const Key& key : m_keys) {
        if (key.path.size() <= prefix.size()
            || Text::lowerAscii(std::string_view(key.path).substr(0, prefix.size())) != prefix)
            continue;
        std::string_view rest = std::string_view(key.path).substr(prefix.size());
        // Cuts deeper paths to their first part: below "Software", the key "Software\Wine\Fonts"
        // gives "Wine" even when the file has no entry for "Software\Wine" itself.
        rest = rest.substr(0, rest.find('\\'));
        if (rest.empty())
            continue;
        // Names that differ only in the case of ASCII letters count once, with the spelling that
        // comes first in the file.
        if (seen.emplace(Text::lowerAscii(rest), true).second)
            names.emplace_back(rest);
    }
    return names;
}

}  // namespace Kernova::Connectors
