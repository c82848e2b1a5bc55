/*
 * Pins down how SQL conditions are built as text plus a list of bound values. User text goes into
 * the values, not into the SQL, and LIKE wildcards in it are escaped first. Combining conditions
 * joins their text and their values in the same order, and the well-formed check compares
 * placeholders with values.
 */
#include "db/SqlCondition.h"

#include <gtest/gtest.h>

namespace Kernova {
namespace {

TEST(SqlCondition, LikePatternsEscapeWildcardsAndTheEscape)
{
    EXPECT_EQ(escapeLikePattern("100%_a\\b"), "100\\%\\_a\\\\b");
    const auto c = SqlCondition::contains("family_name", "it's 5%");
    EXPECT_EQ(c.sql, "family_name LIKE ? ESCAPE '\\'");
    ASSERT_EQ(c.values.size(), 1u);
    EXPECT_EQ(std::get<std::string>(c.values[0]), "%it's 5\\%%");
}

TEST(SqlCondition, PlaceholdersAreCountedOutsideLiteralsAndComments)
{
    struct Case {
        const char* sql;
        std::size_t placeholders;
    };
    // The doubled quote in 'it''s ?' does not end the literal, so of its two question marks just
    // the last one counts.
    for (const Case c : {Case{"a = ? AND b = ?", 2}, Case{"a = '?' AND b = ?", 1}, Case{"a = 'it''s ?' OR ?", 1},
                         Case{"\"col?\" = ?", 1}, Case{"a = ? -- ?\n", 1}, Case{"a /* ? */ = ?", 1},
                         Case{"[x?] = 1", 0}})
        EXPECT_EQ(countSqlPlaceholders(c.sql), c.placeholders) << c.sql;
}

TEST(SqlCondition, CombinedConditionsKeepTheirValuesInOrder)
{
    // The empty condition in the middle vanishes: no "()" and no extra AND.
    const auto all = SqlCondition::allOf({SqlCondition::equals("is_variable", int64_t{1}), {},
                                          SqlCondition::contains("family_name", "x")});
    EXPECT_EQ(all.sql, "(is_variable = ?) AND (family_name LIKE ? ESCAPE '\\')");
    ASSERT_EQ(all.values.size(), 2u);
    EXPECT_EQ(std::get<int64_t>(all.values[0]), 1);
    EXPECT_TRUE(all.isWellFormed());
    EXPECT_FALSE((SqlCondition{"a = ?", {}}).isWellFormed());
    EXPECT_TRUE(SqlCondition{}.isWellFormed());
    EXPECT_EQ(SqlCondition::anyOf({SqlCondition{"a = 1", {}}, SqlCondition{"b = 2", {}}}).sql, "(a = 1) OR (b = 2)");
}

}  // namespace
}  // namespace Kernova
