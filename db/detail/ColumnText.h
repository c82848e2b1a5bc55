#pragma once

// Reading a text column of a stepped statement as the catalogue's list
// queries cut it.

#include <SQLiteCpp/Column.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string_view>

namespace Kernova::detail {

// What substr(column, 1, chars) gives, read from a column of a stepped
// statement without SQLite making the cut copy: text is cut after `chars`
// characters as SQLite counts them (a byte from 0xC0 up with the
// continuation bytes after it, or any other single byte) and at its first
// NUL byte, a blob after `chars` bytes; NULL reads as empty. The view lasts until the statement steps again.
inline std::string_view cutColumn(const SQLite::Column& column, std::size_t chars)
{
    const int type = column.getType();
    if (type == SQLITE_NULL)
        return {};
    if (type == SQLITE_BLOB) {
        const auto* bytes = static_cast<const char*>(column.getBlob());
        const auto size = static_cast<std::size_t>(column.getBytes());
        return bytes ? std::string_view(bytes, std::min(size, chars)) : std::string_view();
    }
    const auto* z = reinterpret_cast<const unsigned char*>(column.getText(nullptr));
    const auto size = static_cast<std::size_t>(column.getBytes());
    if (z == nullptr)
        return {};
    if (size <= chars && std::memchr(z, 0, size) == nullptr)
        return {reinterpret_cast<const char*>(z), size};
    const unsigned char* p = z;
    const unsigned char* end = z + size;
    for (std::size_t n = 0; n < chars && p < end && *p != 0; ++n) {
        if (*p++ >= 0xc0)
            while (p < end && (*p & 0xc0) == 0x80)
                ++p;
    }
    return {reinterpret_cast<const char*>(z), static_cast<std::size_t>(p - z)};
}

}  // namespace Kernova::detail
