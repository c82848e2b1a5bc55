// The detail view lists a family's styles by weight, width and slope and
// opens on the one nearest Regular.
#include "catalog/details/StyleOrder.h"

#include <gtest/gtest.h>

using namespace Kernova;

namespace {

// Turns the indices from styleDisplayOrder back into names, so a failed comparison prints readable
// lists. An index that is repeated or left out shows up as a wrong name or a wrong length.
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
    // The expected opening style is kept as a name because the number from initialDetailStyle
    // counts in the ordered list, not in the styles as written here.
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
        // These entries carry a name and no class keys, so the order asserted below comes from the
        // names alone.
        QVariantList entries;
        for (const QString& name : c.styles)
            entries.append(QVariantMap{{QStringLiteral("styleName"), name}});
        // Both calls take the same unordered entries, and the second answers with a position in
        // the result of the first. In the first case "Regular" is at 1 in the ordered list, while
        // its styleIndex is 5, its place in the input.
        const QVariantList ordered = orderDetailStyles(entries);
        const int initial = initialDetailStyle(entries);
        ASSERT_GE(initial, 0);
        ASSERT_LT(initial, ordered.size());
        const QVariantMap shown = ordered.at(initial).toMap();
        EXPECT_EQ(shown.value(QStringLiteral("styleName")).toString(), c.opensOn);
        // Each entry keeps its place in the row, for activation by style.
        EXPECT_EQ(c.styles.at(shown.value(QStringLiteral("styleIndex")).toInt()), c.opensOn);
    }
    // An empty list gives 0 and not -1, so a caller has to know the list is not empty before using
    // the number as an index.
    EXPECT_EQ(initialDetailStyle({}), 0);
}

// The files' own classes order the styles: Lato's Heavy states 800 and its
// Black 900, though the names alone read both as 900.
TEST(StyleOrder, TheFilesClassesOrderTheStyles)
{
    const QString lato = QStringLiteral("/usr/share/fonts/truetype/lato/Lato-");
    struct Case {
        const char* style;
        // No value stands for a file that yields no rank; the loop then adds no class keys to that
        // entry.
        std::optional<StyleRank> rank;
    };
    const Case cases[] = {
        {"Heavy", StyleRank{800, 5, 0}}, {"Black", StyleRank{900, 5, 0}}, {"HeavyItalic", StyleRank{800, 5, 1}},
        {"Hairline", StyleRank{100, 5, 0}}, {"Missing", std::nullopt},
    };
    QVariantList entries;
    for (const Case& c : cases) {
        const QString path = lato + QString::fromLatin1(c.style) + QStringLiteral(".ttf");
        const std::optional<StyleRank> rank = styleRankOfFile(path);
        // Having compared both has_value() results here, the block below may dereference c.rank as
        // soon as rank holds a value.
        ASSERT_EQ(rank.has_value(), c.rank.has_value()) << c.style << " (the test command installs fonts-lato)";
        QVariantMap entry{{QStringLiteral("styleName"), QString::fromLatin1(c.style)}};
        if (rank) {
            EXPECT_EQ(rank->weight, c.rank->weight) << c.style;
            EXPECT_EQ(rank->width, c.rank->width) << c.style;
            EXPECT_EQ(rank->slope, c.rank->slope) << c.style;
            entry.insert(QStringLiteral("weightClass"), rank->weight);
            entry.insert(QStringLiteral("widthClass"), rank->width);
            entry.insert(QStringLiteral("slope"), rank->slope);
        }
        entries.append(entry);
    }
    // "Missing" has no file: its name ranks it (no weight word: 400).
    QStringList ordered;
    for (const QVariant& e : orderDetailStyles(entries))
        ordered << e.toMap().value(QStringLiteral("styleName")).toString();
    // Weight decides first: 100, then 400 for Missing, 800 and 900. Heavy and HeavyItalic tie on
    // weight 800 and width 5, so slope 0 goes before slope 1.
    EXPECT_EQ(ordered, (QStringList{"Hairline", "Missing", "Heavy", "HeavyItalic", "Black"}));
    // The part after # picks a face within the file. A number out of range gives no rank, instead
    // of falling back to the first face.
    EXPECT_FALSE(styleRankOfFile(QStringLiteral("/usr/share/fonts/truetype/lato/Lato-Heavy.ttf#3")).has_value())
        << "a face the file does not hold";
}
