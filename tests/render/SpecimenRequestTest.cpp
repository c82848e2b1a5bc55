/*
 * Checks the way from a request's id to the composite key of its picture: parseSpecimenQuery
 * splits and decodes the id, and further functions derive the height, the axis values, the text to
 * draw and a suffix of non-default settings. specimenCompositePath then joins font path, axes,
 * wrapping and suffix. The tests run on plain values and open no fonts, so each table row stands
 * alone.
 */
#include "render/SpecimenRequest.h"

#include <gtest/gtest.h>

using namespace Kernova;

namespace {

TEST(SpecimenQuery, RowComesFromTheIdElseFromTheRowKey)
{
    struct Case {
        const char* id;
        bool valid;
        int row;
    };
    // The part before the first question mark is tried as a number and beats the row key: 12?row=5
    // gives 12. A second question mark, as in 7?t=a?b=c, doesn't disturb the row.
    const Case cases[] = {{"12?row=5", true, 12}, {"path?row=5", true, 5}, {"path?t=a", false, 0},
                          {"path?row=x", false, 0}, {"7?t=a?b=c", true, 7}};
    for (const Case& c : cases) {
        const SpecimenQuery q = parseSpecimenQuery(QString::fromUtf8(c.id));
        EXPECT_EQ(q.rowValid, c.valid) << c.id;
        if (c.valid) {
            EXPECT_EQ(q.row, c.row) << c.id;
        }
    }
}

TEST(SpecimenQuery, TextsAreDecodedAsUtf8)
{
    // An encoded ampersand, %26, must be decoded after the pairs are split, or the path would end
    // at b. The bytes C3 A9 form one letter.
    const SpecimenQuery q = parseSpecimenQuery(QStringLiteral("path?path=%2Ftmp%2Fa%20b%26c.ttf&t=Caf%C3%A9%20100%25"));
    EXPECT_EQ(q.path, QStringLiteral("/tmp/a b&c.ttf"));
    EXPECT_EQ(q.text, QStringLiteral("Café 100%"));

    // An empty t counts as not given, so text is used instead.
    const SpecimenQuery fallback = parseSpecimenQuery(QStringLiteral("path?t=&text=Word"));
    EXPECT_TRUE(fallback.namesText);
    EXPECT_EQ(fallback.text, QStringLiteral("Word"));
    EXPECT_FALSE(parseSpecimenQuery(QStringLiteral("path?path=x")).namesText);
}

TEST(SpecimenQuery, TargetHeightPrefersRequestedSizeThenHThenS)
{
    struct Case {
        const char* id;
        QSize requested;
        int height;
    };
    // Zero and negative heights count as not given, and the search moves on to the next source,
    // ending at 72. The first row has width 0, yet its height 40 still wins over h=100.
    const Case cases[] = {{"p?h=100", QSize(0, 40), 40}, {"p?h=0&s=30", QSize(), 30}, {"p", QSize(), 72},
                          {"p?h=48", QSize(-1, -1), 48}, {"p?s=0", QSize(), 72}};
    for (const Case& c : cases)
        EXPECT_EQ(specimenTargetHeight(parseSpecimenQuery(QString::fromUtf8(c.id)), c.requested), c.height) << c.id;
}

TEST(SpecimenQuery, VariantSuffixNamesOnlyWhatDiffersFromTheDefaults)
{
    struct Case {
        const char* id;
        const char* suffix;
    };
    // A value that equals the default or can't be read adds nothing, so equal settings share one
    // key. The background #00ff0000 has alpha 0 and counts as none. The switches differ: ital
    // takes TRUE, while raw takes 1 but not true.
    const Case cases[] = {
        {"p?color=%230F172A", ""},
        {"p?color=notacolour", ""},
        {"p?color=%23FF0000", "#c#ff0000"},
        {"p?bg=%2300ff0000", ""},
        {"p?bg=white", "#bg#ffffff"},
        {"p?lh=1.38", ""},
        {"p?lh=1.5", "#lh1.500000"},
        {"p?track=-2", "#tr-2"},
        {"p?ital=TRUE", "#ital"},
        {"p?ital=yes", ""},
        {"p?raw=true", ""},
        {"p?raw=1", "#raw"},
        {"p?context=glyph", "#glyph"},
    };
    for (const Case& c : cases) {
        const SpecimenQuery q = parseSpecimenQuery(QString::fromUtf8(c.id));
        EXPECT_EQ(specimenVariantSuffix(q.colour, q.background, q.lineHeight, q.tracking, q.italic, q.raw, q.isGlyph()),
                  QString::fromUtf8(c.suffix))
            << c.id;
    }
}

TEST(SpecimenAxes, EntriesWeightsAndStyleInference)
{
    struct Case {
        const char* name;
        QVariantMap fontAxes;
        QString axes;
        QString style;
        std::optional<double> weight;
        const char* axisString;
    };
    // SemiBold and ExtraBold contain Bold, so a plain search for that word must not decide first,
    // or they would get 700. An explicit weight beats the style's, 0 counts as none, and a wght
    // from the font's axes stays at 250 although the style says Bold.
    const Case cases[] = {
        {"sorted, both separators", {}, "wght:700,wdth=80", "", std::nullopt, "wdth=80.000000;wght=700.000000;"},
        {"bad entries skipped", {}, ":5,novalue,,opsz=12", "", std::nullopt, "opsz=12.000000;"},
        {"later entry wins", {}, "wght=300,wght=500", "", std::nullopt, "wght=500.000000;"},
        {"semibold", {}, "", "SemiBold", std::nullopt, "wght=600.000000;"},
        {"extrabold", {}, "", "ExtraBold", std::nullopt, "wght=800.000000;"},
        {"bold italic", {}, "", "Bold Italic", std::nullopt, "wght=700.000000;"},
        {"book is the regular weight", {}, "", "Book", std::nullopt, "wght=400.000000;"},
        {"demi is semibold", {}, "", "Demi", std::nullopt, "wght=600.000000;"},
        {"no weight word has none", {}, "", "Italic", std::nullopt, ""},
        {"zero weight infers", {}, "", "Light", 0.0, "wght=300.000000;"},
        {"explicit weight", {}, "", "Light", 550.0, "wght=550.000000;"},
        {"font axes kept", {{"wght", 250}}, "", "Bold", std::nullopt, "wght=250.000000;"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(specimenAxisString(specimenAxisMap(c.fontAxes, c.axes, c.style, c.weight)),
                  QString::fromUtf8(c.axisString))
            << c.name;
}

TEST(SpecimenText, EmojiCasingAndCombiningMarks)
{
    // Hello holds no emoji, so for an emoji family it is replaced by a line of 14 pieces parted by
    // single spaces.
    const QString emojiLine = adjustSpecimenText(QStringLiteral("Hello"), QStringLiteral("Noto Color Emoji"),
                                                 QString(), QString(), false, false);
    EXPECT_TRUE(emojiLine.startsWith(QString::fromUcs4(U"\U0001F600 \U0001F601")));
    EXPECT_EQ(emojiLine.split(QLatin1Char(' ')).size(), 14);

    struct Case {
        const char* name;
        QString text, family, path, casing;
        bool raw, glyph;
        QString expected;
    };
    // Raw text skips the case change, and so does glyph mode, where a stays a. A lone mark gets a
    // dotted circle, but one already there isn't doubled.
    const Case cases[] = {
        {"emoji text kept", QString::fromUcs4(U"I \u2764 it"), "Noto Color Emoji", "", "", false, false,
         QString::fromUcs4(U"I \u2764 it")},
        {"emoji path", QString::fromUcs4(U"\u2728"), "X", "/f/seguiemj.ttf", "", false, false, QString::fromUcs4(U"\u2728")},
        {"upper", "Abc", "Sans", "", "uppercase", false, false, "ABC"},
        {"lower", "Abc", "Sans", "", "lowercase", false, false, "abc"},
        {"raw unchanged", "Abc", "Sans", "", "uppercase", true, false, "Abc"},
        {"glyph accent", QString::fromUcs4(U"\u0301"), "Sans", "", "uppercase", false, true,
         QString::fromUcs4(U"\u25CC\u0301")},
        {"glyph with circle", QString::fromUcs4(U"\u25CC\u0301"), "Sans", "", "", false, true,
         QString::fromUcs4(U"\u25CC\u0301")},
        {"glyph letter", "a", "Sans", "", "uppercase", false, true, "a"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(adjustSpecimenText(c.text, c.family, c.path, c.casing, c.raw, c.glyph), c.expected) << c.name;
}

TEST(SpecimenKey, CompositeHoldsAxesWrappingAndSuffix)
{
    EXPECT_EQ(specimenCompositePath(QStringLiteral("/f.ttf"), QString(), 0, 2, QString()), QStringLiteral("/f.ttf"));
    // Alignment enters the key only with a wrapping width: above, width 0 with alignment 2 leaves
    // the bare path, while 300 and 1 give #w300a1.
    EXPECT_EQ(specimenCompositePath(QStringLiteral("/f.ttf"), QStringLiteral("wght=700.000000;"), 300, 1,
                                    QStringLiteral("#ital")),
              QStringLiteral("/f.ttf#wght=700.000000;#w300a1#ital"));
}

}  // namespace
