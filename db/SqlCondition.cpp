/*
 * Builds SQL conditions as text with placeholders, kept beside the values that fill them, and
 * binds those values to a statement. Single tests are joined into larger ones with their values in
 * the same order as their placeholders, which is what binding by position relies on. Column names
 * go into the text as they are, so they must come from the program.
 */
#include "db/SqlCondition.h"

#include <SQLiteCpp/Statement.h>

namespace Kernova {

std::string escapeLikePattern(std::string_view text)
{
    std::string out;
    out.reserve(text.size() + 4);
    for (char c : text) {
        // The escape character needs escaping too, or it would swallow the character after it:
        // 50%_a becomes 50\%\_a.
        if (c == '\\' || c == '%' || c == '_')
            out.push_back('\\');
        out.push_back(c);
    }
    return out;
}

std::size_t countSqlPlaceholders(std::string_view sql)
{
    std::size_t count = 0;
    for (std::size_t i = 0; i < sql.size(); ++i) {
        const char c = sql[i];
        if (c == '\'' || c == '"' || c == '`' || c == '[') {
            // A quoted literal or identifier; a doubled quote stays inside it.
            const char close = (c == '[') ? ']' : c;
            ++i;
            while (i < sql.size()) {
                if (sql[i] == close) {
                    // In 'it''s ?' the first of the two inner quotes is followed by another, so
                    // both are skipped and the literal goes on; its ? is not counted. Brackets
                    // have no such doubling.
                    if (close != ']' && i + 1 < sql.size() && sql[i + 1] == close) {
                        i += 2;
                        continue;
                    }
                    // Leaves i on the closing quote, which the outer loop's increment then steps
                    // over.
                    break;
                }
                ++i;
            }
        } else if (c == '-' && i + 1 < sql.size() && sql[i + 1] == '-') {
            while (i < sql.size() && sql[i] != '\n')
                ++i;
        } else if (c == '/' && i + 1 < sql.size() && sql[i + 1] == '*') {
            i += 2;
            while (i + 1 < sql.size() && !(sql[i] == '*' && sql[i + 1] == '/'))
                ++i;
            // Moves from the star to the slash, so the outer loop resumes just after the comment.
            ++i;
        } else if (c == '?') {
            ++count;
        }
    }
    return count;
}

bool SqlCondition::isWellFormed() const
{
    if (sql.empty())
        return values.empty();
    return countSqlPlaceholders(sql) == values.size();
}

SqlCondition SqlCondition::contains(std::string_view column, std::string_view text)
{
    SqlCondition c;
    c.sql = std::string(column) + " LIKE ? ESCAPE '\\'";
    c.values.emplace_back("%" + escapeLikePattern(text) + "%");
    return c;
}

SqlCondition SqlCondition::equals(std::string_view column, SqlValue value)
{
    SqlCondition c;
    c.sql = std::string(column) + " = ?";
    c.values.push_back(std::move(value));
    return c;
}

namespace {

SqlCondition joinConditions(const std::vector<SqlCondition>& parts, const char* op)
{
    SqlCondition out;
    for (const auto& part : parts) {
        // When every part is empty the result is empty too, for OR as well as AND.
        if (part.empty())
            continue;
        if (!out.sql.empty())
            out.sql += op;
        // Without the parentheses, a OR b joined with c by AND would group as a OR (b AND c).
        out.sql += "(" + part.sql + ")";
        out.values.insert(out.values.end(), part.values.begin(), part.values.end());
    }
    return out;
}

}  // namespace

SqlCondition SqlCondition::allOf(const std::vector<SqlCondition>& parts)
{
    return joinConditions(parts, " AND ");
}

SqlCondition SqlCondition::anyOf(const std::vector<SqlCondition>& parts)
{
    return joinConditions(parts, " OR ");
}

int bindSqlValues(SQLite::Statement& statement, int firstIndex, const std::vector<SqlValue>& values)
{
    int index = firstIndex;
    for (const auto& value : values) {
        // The one-argument bind sets the parameter to NULL.
        if (std::holds_alternative<std::nullptr_t>(value))
            statement.bind(index);
        else if (const auto* i = std::get_if<int64_t>(&value))
            statement.bind(index, *i);
        else if (const auto* d = std::get_if<double>(&value))
            statement.bind(index, *d);
        else
            statement.bind(index, std::get<std::string>(value));
        ++index;
    }
    // Three values bound from 1 return 4, where a following parameter can be bound.
    return index;
}

}  // namespace Kernova
