// The detail view lists a family's styles by weight, width and slope and
// opens on the one nearest Regular.
#include "catalog/details/StyleOrder.h"

#include <gtest/gtest.h>

using namespace Kernova;

namespace {

QStringList inOrder(const QStringList& names)
{
    QStringList out;
    for (const int i : styleDisplayOrder(names))
        out.append(names.at(i));
    return out;
}

}  // namespace

TEST(StyleOrder, WeightWidthThenSlopeAndRegularFirstShown)
{
    struct Case {
        const char* name;
        QStringList styles;
        QStringList ordered;
        QString opensOn;
    };
    const Case cases[] = {
        {"eb garamond: optical sizes and italics",
         {"08 Italic", "08 Regular", "Bold", "Bold Italic", "Italic", "Regular", "SemiBold"},
         {"08 Regular", "Regular", "08 Italic", "Italic", "SemiBold", "Bold", "Bold Italic"},
         "Regular"},
        {"c059: no plain Regular but a Roman", {"Bold Italic", "Bold", "Italic", "Roman"},
         {"Roman", "Italic", "Bold", "Bold Italic"}, "Roman"},
        {"compound weights are not read as their last word",
         {"ExtraBold", "Light", "ExtraLight", "Black", "Medium", "Thin", "Semi Bold"},
         {"Thin", "ExtraLight", "Light", "Medium", "Semi Bold", "ExtraBold", "Black"}, "Medium"},
        {"width before slope", {"Condensed Italic", "Italic", "Condensed", "Regular"},
         {"Condensed", "Condensed Italic", "Regular", "Italic"}, "Regular"},
        {"only an italic", {"Bold Italic", "Italic"}, {"Italic", "Bold Italic"}, "Italic"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(inOrder(c.styles), c.ordered);
        QVariantList entries;
        for (const QString& name : c.styles)
            entries.append(QVariantMap{{QStringLiteral("styleName"), name}});
        const QVariantList ordered = orderDetailStyles(entries);
        const int initial = initialDetailStyle(entries);
        ASSERT_GE(initial, 0);
        ASSERT_LT(initial, ordered.size());
        const QVariantMap shown = ordered.at(initial).toMap();
        EXPECT_EQ(shown.value(QStringLiteral("styleName")).toString(), c.opensOn);
        // Each entry keeps its place in the row, for activation by style.
        EXPECT_EQ(c.styles.at(shown.value(QStringLiteral("styleIndex")).toInt()), c.opensOn);
    }
    EXPECT_EQ(initialDetailStyle({}), 0);
}
