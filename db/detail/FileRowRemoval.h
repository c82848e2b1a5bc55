#pragma once
// How a file's rows leave the catalogue: the row of its path and, for a
// collection, the rows of its other faces ("<path>#N", FaceKey.h), found as
// a key range so the primary key's index finds them (a prefix test with
// substr() would read the whole table for every file).

#include "fontfile/FaceKey.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <string>

namespace Kernova::detail {

// ?1 the path's key; ?2 and ?3 the range of its faces' keys, ["<key>#",
// "<key>$") ('#' + 1), both empty for a file that is no collection.
inline constexpr const char* kDeleteFileRows =
    "DELETE FROM fonts WHERE file_path = ?1 OR (file_path >= ?2 AND file_path < ?3);";

inline void bindFileRows(SQLite::Statement& q, const std::string& key)
{
    q.bind(1, key);
    if (hasCollectionExtension(key)) {
        q.bind(2, key + '#');
        q.bind(3, key + '$');
    } else {
        q.bind(2, std::string());
        q.bind(3, std::string());
    }
}

}  // namespace Kernova::detail
