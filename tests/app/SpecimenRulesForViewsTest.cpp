// The specimen addresses the views ask for, read back by the image
// provider's own parser: what one side writes, the other reads.
#include "app/SpecimenRulesForViews.h"
#include "print/FontCompareController.h"
#include "render/SpecimenRequest.h"

#include <QSet>

#include <gtest/gtest.h>

namespace {

// The part after "image://fontspecimen/", as the provider receives it.
QString idOf(const QString& address)
{
    const QString prefix = QStringLiteral("image://fontspecimen/");
    // A fatal ASSERT cannot stand in a function that returns a value, so a wrong prefix is
    // recorded as a failure and the test runs on with whatever the cut leaves.
    EXPECT_TRUE(address.startsWith(prefix)) << address.toStdString();
    return address.mid(prefix.size());
}

}  // namespace

TEST(SpecimenRulesForViews, TextRasterReadsBack)
{
    SpecimenRulesForViews rules;
    // The sample holds the characters that would break a query if written raw: & and = separate
    // its parts, and the literal %20 has to return as three characters, not as a space.
    const QString text = QStringLiteral("Ab & c=d/ü%20");
    const QString address = rules.textRasterAddress(
        {{"row", 3}, {"text", text}, {"pixelSize", 20}, {"wrapWidth", 150}, {"alignment", 3},
         {"textColor", "#112233"}, {"lineHeight", 1.4}, {"tracking", 2}, {"italic", true}, {"supersample", 2},
         {"path", "/fonts/My Font#1.ttf"}, {"axes", "wght:700,wdth:87.5"},
         {"features", QStringList{"smcp", "liga"}}});
    // The whole address goes through the parser, so a key that one side renames or encodes
    // differently shows up here as a wrong field.
    const Kernova::SpecimenQuery q = Kernova::parseSpecimenQuery(idOf(address));
    EXPECT_EQ(q.row, 3);
    EXPECT_EQ(q.text, text);
    EXPECT_TRUE(q.raw);
    // Rounding comes after the supersample factor: 20 / 0.70 is 28.57, doubled 57.14, hence 57.
    // Rounding first would give 29 x 2 = 58.
    EXPECT_EQ(q.h, 57);                 // 20 / 0.70 x 2, rounded
    EXPECT_EQ(q.wrapWidth, 300);        // 150 x 2
    EXPECT_EQ(q.align, 2) << "justified text is drawn right-aligned";
    EXPECT_EQ(q.colour, QColor("#112233"));
    // Line height is a ratio, so the supersample factor leaves it at 1.4, while the tracking below
    // is a length and doubles from 2 to 4.
    EXPECT_DOUBLE_EQ(q.lineHeight, 1.4);
    EXPECT_EQ(q.tracking, 4);
    EXPECT_TRUE(q.italic);
    // A raw # would start the fragment of a URL and cut the path short, so this name proves that
    // it was encoded.
    EXPECT_EQ(q.path, "/fonts/My Font#1.ttf");
    EXPECT_EQ(q.axes, "wght:700,wdth:87.5");
    EXPECT_EQ(q.features, (QStringList{"smcp", "liga"}));
}

// A value equal to its default is dropped from the address. Each case names the key that must not
// appear for its request.
TEST(SpecimenRulesForViews, TextRasterLeavesOutDefaults)
{
    SpecimenRulesForViews rules;
    struct Case {
        const char* name;
        QVariantMap request;
        const char* absent;
    };
    const Case cases[] = {
        {"default features in another order", {{"row", 0}, {"text", "A"}, {"features", QStringList{"calt", "liga"}}},
         "feat="},
        {"no wrap, no alignment", {{"row", 0}, {"text", "A"}, {"alignment", 2}}, "align="},
        {"line height at most 0.5", {{"row", 0}, {"text", "A"}, {"lineHeight", 0.5}}, "lh="},
        {"tracking rounding to nothing", {{"row", 0}, {"text", "A"}, {"tracking", 0.2}}, "track="},
    };
    for (const Case& c : cases) {
        const QString address = rules.textRasterAddress(c.request);
        // An empty address would contain none of the keys and so pass the next check without
        // proving anything.
        EXPECT_FALSE(address.isEmpty()) << c.name;
        EXPECT_FALSE(address.contains(QLatin1String(c.absent))) << c.name << ": " << address.toStdString();
    }
    // Without text there is nothing to draw, and the empty address tells the view so.
    EXPECT_EQ(rules.textRasterAddress({{"row", 0}, {"text", ""}}), "");
    // An absent "feat=" stands for the default pair calt and liga, as the first case shows, so an
    // empty list needs the key with no value to differ from it.
    EXPECT_TRUE(rules.textRasterAddress({{"row", 0}, {"text", "A"}, {"features", QStringList{}}})
                    .endsWith(QLatin1String("&feat=")))
        << "every feature turned off is sent as such";
}

TEST(SpecimenRulesForViews, GlyphCellsReadBack)
{
    SpecimenRulesForViews rules;
    // U+0301 has no shape of its own to stand on, so the text comes back as two characters, the
    // circle U+25CC first and the mark after it.
    const Kernova::SpecimenQuery mark = Kernova::parseSpecimenQuery(
        idOf(rules.glyphCellAddress(2, QStringLiteral("\u0301"), QString(), 40, "#ff0000", "/f/a.otf", "wght:300")));
    EXPECT_TRUE(mark.isGlyph());
    EXPECT_EQ(mark.text, QStringLiteral("\u25cc\u0301")) << "a combining mark sits on a dotted circle";
    EXPECT_EQ(mark.h, 40);
    EXPECT_EQ(mark.path, "/f/a.otf");
    EXPECT_EQ(mark.axes, "wght:300");

    // The negative row -4 is raised to 0, and the height is one and a half times the size passed:
    // 30 x 1.5 = 45.
    const Kernova::SpecimenQuery search =
        Kernova::parseSpecimenQuery(idOf(rules.searchCellAddress(-4, QStringLiteral("é"), 30, QString())));
    EXPECT_EQ(search.row, 0) << "a search without a row asks for row 0";
    EXPECT_EQ(search.h, 45);

    // The palette call takes no size, so the height of 36 comes from the rules themselves.
    const Kernova::SpecimenQuery palette =
        Kernova::parseSpecimenQuery(idOf(rules.paletteCellAddress(5, QStringLiteral("★"), "/f/c.ttf")));
    EXPECT_EQ(palette.row, 5);
    EXPECT_EQ(palette.text, QStringLiteral("★"));
    EXPECT_EQ(palette.h, 36);
}

// Weights are read from style names in two places, the view rules and the renderer. Running one
// table through both keeps a card's weight from drifting away from the drawn one.
TEST(SpecimenRulesForViews, OneListOfWordsWithTheRenderer)
{
    SpecimenRulesForViews rules;
    EXPECT_EQ(rules.defaultText(), Kernova::kDefaultSpecimenText);
    struct Case {
        const char* style;
        int weight;
    };
    // The compound names guard the order of matching: "Semi Bold Italic" contains "Bold" but must
    // give 600, not 700. Space, hyphen, underscore and no separator at all are covered too.
    const Case weights[] = {{"Hairline", 100}, {"Extra Light", 200}, {"Ultra-Light", 200},
                            {"Book", 400}, {"Semi Bold Italic", 600}, {"DemiBold", 600}, {"Ultra_Bold", 800}, {"Heavy", 900},
                            {"Black", 900}, {"Bold", 700}, {"Oblique", 400}};
    for (const Case& c : weights) {
        EXPECT_EQ(rules.weightForStyle(QString::fromUtf8(c.style)), c.weight) << c.style;
        // The renderer's function is given lower case and returns an optional. No value counts as
        // 400, which is what the view rules answer for a name without a weight, such as "Oblique".
        EXPECT_EQ(Kernova::inferWeightFromStyle(QString::fromUtf8(c.style).toLower()).value_or(400), c.weight)
            << c.style << " (the renderer's own reading)";
    }
    // Any one of the three arguments is enough: the family name, the file name or the category.
    // "OpenMoji" needs its own recognition, since it does not contain the letters "emoji" in a
    // row.
    EXPECT_TRUE(rules.isEmojiFont("Noto Color Emoji", "", ""));
    EXPECT_TRUE(rules.isEmojiFont("OpenMoji", "", ""));
    EXPECT_TRUE(rules.isEmojiFont("Some Family", "/fonts/seguiemj.ttf", ""));
    EXPECT_TRUE(rules.isEmojiFont("Some Family", "", "Emoji"));
    EXPECT_FALSE(rules.isEmojiFont("Inter", "/fonts/Inter.ttf", "Sans Serif"));
}

// The compare menu's item i sets the compare controller's preset i: each
// label is its preset's text or the text's shortened start, in the same order.
TEST(SpecimenRulesForViews, PresetMenusOfferTheSharedSampleLines)
{
    SpecimenRulesForViews rules;
    const QStringList labels = rules.comparePresetLabels();
    const QStringList texts = FontCompareController::presetTexts();
    // Fatal, because the loop below indexes the labels by the position of the texts.
    ASSERT_EQ(labels.size(), texts.size());
    for (qsizetype i = 0; i < texts.size(); ++i) {
        QString start = labels[i];
        // A shortened label ends in three dots that the text does not have, so they go before the
        // comparison.
        if (start.endsWith(QLatin1String("...")))
            start.chop(3);
        // Only the first ten characters of a label that is not the full text are compared, enough
        // to catch an entry that has moved to another position.
        EXPECT_TRUE(labels[i] == texts[i] || texts[i].startsWith(start.left(10))) << i << " " << labels[i].toStdString();
    }
    // A set drops duplicates, so equal sizes mean that no line is offered twice in a menu. The
    // check for an empty menu is fatal because first() needs an element.
    for (const QStringList& menu : {rules.headerPresets(), rules.printPresets(), texts}) {
        ASSERT_FALSE(menu.isEmpty());
        EXPECT_EQ(menu.first(), rules.defaultText()) << "every menu starts with the default sample text";
        EXPECT_EQ(QSet<QString>(menu.begin(), menu.end()).size(), menu.size()) << menu.join('|').toStdString();
    }
    // The figures line is offered apart from the header menu and must not turn up in it as well.
    EXPECT_FALSE(rules.headerPresets().contains(rules.figuresPreset()));
}

TEST(SpecimenRulesForViews, StockPangramsAreKnownInAnyCase)
{
    SpecimenRulesForViews rules;
    // Letter case is ignored and text may follow the known phrase, but a start that is too short
    // does not count: "Sphinx of black" is false, the whole sentence true.
    const std::pair<const char*, bool> cases[] = {
        {"Sphinx of black quartz, judge my vow.", true},
        {"THE QUICK BROWN FOX jumps", true},
        {"…almost Before we knew it", true},
        {"Jackdaws love my big sphinx of quartz.", false},  // the card's rule names three pangrams only
        {"Sphinx of black", false},
        {"", false},
        {"Grüße aus Köln", false},
    };
    for (const auto& [text, stock] : cases)
        EXPECT_EQ(rules.isStockPangram(QString::fromUtf8(text)), stock) << text;
    EXPECT_TRUE(rules.isStockPangram(rules.defaultText()));
}

// A card's specimen line: each kind of face is addressed as the provider
// expects it, every value encoded as encodeURIComponent does (so ! ~ * ' ( )
// stay), and the line comes back from the provider's parser whole.
TEST(SpecimenRulesForViews, PreviewAddressesPerKindOfFace)
{
    struct Case {
        const char* name;
        QVariantMap request;
        QString address;
    };
    // A Google face with a row puts the row in the path and sends no family, while a file sends it
    // as "&row=3". A height of 39.5 rounds to 40, and a zero or missing height becomes 56.
    const Case cases[] = {
        {"a file with row, family and style",
         {{"filePath", "/fonts/Here Sans.ttf"}, {"row", 3}, {"familyName", "Here Sans"}, {"styleName", "Bold"},
          {"text", "Hi & bye (it's ~ok!*)"}, {"height", 39.5}, {"textColor", "#112233"}},
         "image://fontspecimen/path?path=%2Ffonts%2FHere%20Sans.ttf&t=Hi%20%26%20bye%20(it's%20~ok!*)&h=40&row=3"
         "&fam=Here%20Sans&style=Bold&color=%23112233"},
        {"no height asks 56, no row leaves it out",
         {{"filePath", "/f.ttf"}, {"text", "é"}, {"height", 0}},
         "image://fontspecimen/path?path=%2Ff.ttf&t=%C3%A9&h=56"},
        {"a Google row without a file",
         {{"isGoogle", true}, {"row", 7}, {"familyName", "Far Away"}, {"text", "A"}},
         "image://fontspecimen/7?t=A&h=56"},
        {"a Google family without a row",
         {{"isGoogle", true}, {"familyName", "Far Away"}, {"styleName", "Italic"}, {"text", "A"}},
         "image://fontspecimen/path?fam=Far%20Away&t=A&h=56&style=Italic"},
        {"axes and wrapping",
         {{"filePath", "/f.ttf"}, {"text", "A"}, {"axes", "wght=700,wdth=100"}, {"wrapWidth", 320}},
         "image://fontspecimen/path?path=%2Ff.ttf&t=A&h=56&axes=wght%3D700%2Cwdth%3D100&w=320"},
        {"nothing to draw", {{"familyName", "Far Away"}, {"text", "A"}}, ""},
    };
    SpecimenRulesForViews rules;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString address = rules.previewAddress(c.request);
        // Comparing the whole string fixes the order of the parameters as well as their encoding.
        EXPECT_EQ(address, c.address);
        // An empty address has no prefix, so idOf would report a failure for a case that is
        // correct.
        if (address.isEmpty())
            continue;
        const Kernova::SpecimenQuery q = Kernova::parseSpecimenQuery(idOf(address));
        EXPECT_EQ(q.text, c.request.value("text").toString());
    }
}

// The type tester's own words for features; a set number outside 1-20 or a
// tag the table lacks falls back to the tag.
TEST(SpecimenRulesForViews, TypeTesterWordsForFeatures)
{
    struct Case {
        const char* tag;
        const char* name;
        const char* description;
    };
    // The pairs ss20/ss21 and cv02/cv03 stand on either side of what is known. The fallback name
    // is the tag in capitals, while the fallback description keeps the tag as given.
    const Case cases[] = {
        {"liga", "Standard Ligatures",
         "Substitutes adjacent letters (fi, fl, ffi) with harmonious joined glyphs to prevent colliding ascenders."},
        {"case", "Case-Sensitive Forms", "Raises brackets, dashes and colons to sit well with capital letters."},
        {"cv02", "Character Variant 2", "A second alternate design for one particular character."},
        {"ss03", "Stylistic Set 3", "Switches a designed group of alternate letters (set 3) on together."},
        {"ss20", "Stylistic Set 20", "Switches a designed group of alternate letters (set 20) on together."},
        {"ss00", "SS00", "Custom OpenType feature: ss00"},
        {"ss21", "SS21", "Custom OpenType feature: ss21"},
        {"cv03", "CV03", "Custom OpenType feature: cv03"},
        {"xyzw", "XYZW", "Custom OpenType feature: xyzw"},
    };
    SpecimenRulesForViews rules;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        EXPECT_EQ(rules.featureName(c.tag), QString::fromUtf8(c.name));
        EXPECT_EQ(rules.featureDescription(c.tag), QString::fromUtf8(c.description));
    }
}
