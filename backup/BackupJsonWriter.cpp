/*
 * Appends JSON text straight to the caller's string, one call per token. Every call that starts a
 * value or a name runs separate() first, which decides on the comma from a stack with one flag per
 * open container and from the flag key() leaves behind. Calls have to nest: each begin needs its
 * own end, and each key exactly one value after it.
 */
#include "backup/BackupJsonWriter.h"

#include <algorithm>
#include <charconv>

namespace Kernova::Backup {

namespace {

// Text nlohmann writes between its quotes unchanged: printable ASCII but
// the quote and the backslash.
bool isPlain(std::string_view text)
{
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u >= 0x80 || c == '"' || c == '\\')
            return false;
    }
    return true;
}

}  // namespace

void JsonTextWriter::separate()
{
    // The name already brought the comma and the colon, so its value adds nothing. For
    // {"a":1,"b":2}, "a" clears the container's first flag, 1 uses up m_afterKey, and "b" finds
    // the flag cleared and writes the comma.
    if (m_afterKey) {
        m_afterKey = false;
        return;
    }
    if (m_first.empty())
        return;
    if (m_first.back())
        m_first.back() = false;
    else
        m_out.push_back(',');
}

void JsonTextWriter::beginObject()
{
    separate();
    m_out.push_back('{');
    m_first.push_back(true);
}

void JsonTextWriter::endObject()
{
    m_first.pop_back();
    m_out.push_back('}');
}

void JsonTextWriter::beginArray()
{
    separate();
    m_out.push_back('[');
    m_first.push_back(true);
}

void JsonTextWriter::endArray()
{
    m_first.pop_back();
    m_out.push_back(']');
}

void JsonTextWriter::key(std::string_view name)
{
    // The name takes its comma through string(). m_afterKey is set only after that, or the name
    // itself would use it up.
    string(name);
    m_out.push_back(':');
    m_afterKey = true;
}

void JsonTextWriter::string(std::string_view text)
{
    separate();
    if (isPlain(text)) {
        m_out.push_back('"');
        m_out.append(text);
        m_out.push_back('"');
        return;
    }
    // Escapes and the UTF-8 check exactly as the document writer does them.
    m_out += nlohmann::json(std::string(text)).dump(-1, ' ', false, nlohmann::json::error_handler_t::strict);
}

void JsonTextWriter::integer(int64_t number)
{
    separate();
    // The longest int64_t text, -9223372036854775808, has 20 characters, so the conversion cannot
    // run out of room.
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    m_out.append(digits, end);
}

void JsonTextWriter::boolean(bool value)
{
    separate();
    m_out += value ? "true" : "false";
}

void JsonTextWriter::value(const nlohmann::json& document)
{
    separate();
    m_out += document.dump(-1, ' ', false, nlohmann::json::error_handler_t::strict);
}

void writeObjectWith(JsonTextWriter& writer, const nlohmann::json& members, std::vector<WrittenMember> extra)
{
    // The merge below needs both sides ascending; nlohmann's default object already iterates by
    // key. Members a, d with extra b, e come out as a, b, d, e. A name present on both sides would
    // be written twice, so the two sets must not overlap.
    std::sort(extra.begin(), extra.end(),
              [](const WrittenMember& a, const WrittenMember& b) { return a.name < b.name; });
    writer.beginObject();
    auto next = extra.begin();
    for (auto it = members.begin(); it != members.end(); ++it) {
        for (; next != extra.end() && next->name < it.key(); ++next) {
            writer.key(next->name);
            next->write(writer);
        }
        writer.key(it.key());
        writer.value(it.value());
    }
    for (; next != extra.end(); ++next) {
        writer.key(next->name);
        next->write(writer);
    }
    writer.endObject();
}

}  // namespace Kernova::Backup
