#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace SQLite {
class Statement;
}

namespace Kernova {

// A value bound to one `?` of a statement.
using SqlValue = std::variant<std::nullptr_t, int64_t, double, std::string>;

// A boolean SQL expression over the columns of `fonts`, written by the program
// with `?` placeholders, and the values that fill them in order. Text from a
// user or a file only ever travels in `values`, so it can never change what
// the statement does.
struct SqlCondition {
    std::string sql;
    std::vector<SqlValue> values;

    bool empty() const { return sql.empty(); }

    // True when the text has exactly one `?` per value (placeholders inside
    // SQL string literals do not count).
    bool isWellFormed() const;

    // "column LIKE ? ESCAPE '\'" matching `text` anywhere, with `%`, `_` and
    // `\` in the text taken literally.
    static SqlCondition contains(std::string_view column, std::string_view text);
    // "column = ?" with the value bound.
    static SqlCondition equals(std::string_view column, SqlValue value);

    // Joins the non-empty conditions with AND / OR, each in parentheses.
    static SqlCondition allOf(const std::vector<SqlCondition>& parts);
    static SqlCondition anyOf(const std::vector<SqlCondition>& parts);
};

// `text` with `\`, `%` and `_` preceded by `\`, for a LIKE pattern that uses
// ESCAPE '\'.
std::string escapeLikePattern(std::string_view text);

// Counts the `?` placeholders of a statement text outside string literals,
// quoted identifiers and comments.
std::size_t countSqlPlaceholders(std::string_view sql);

// Binds `values` to the statement's parameters from `firstIndex` on; returns
// the index after the last one bound.
int bindSqlValues(SQLite::Statement& statement, int firstIndex, const std::vector<SqlValue>& values);

}  // namespace Kernova
