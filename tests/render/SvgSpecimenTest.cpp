/*
 * Covers the making of SVG text from font glyphs, by two routes. The string tests take a font's
 * own SVG documents through id prefixing, cutting out one glyph's group, collecting definitions
 * and sanitising, mostly against exact output. The builder tests read fixture fonts and look for
 * telling fragments of the result, such as path counts, colours and offsets. The routes meet in
 * buildSvgGlyphSpecimen, which falls back to plain outlines when a font has no SVG table.
 */
#include "render/SvgGlyphDocuments.h"
#include "render/SvgSpecimens.h"
#include "tests/render/RenderTestSupport.h"

#include <gtest/gtest.h>

#include <regex>

using namespace Kernova;
using namespace Kernova::Test;

namespace {

// Counts matches that do not overlap, because the search resumes behind each one: "aa" occurs once
// in "aaa". The needle must not be empty, or the search would never advance.
int occurrences(const std::string& text, const std::string& needle)
{
    int n = 0;
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + needle.size()))
        ++n;
    return n;
}

}  // namespace

TEST(SvgGlyphDocuments, IdsAndReferencesGetTheDocumentPrefix)
{
    const QString doc = QStringLiteral(
        "<svg><defs><linearGradient id=\"grad\"/></defs><g id=\"glyph7\" fill=\"url(#grad)\">"
        "<use xlink:href=\"#shape\"/><use href='#kept'/></g></svg>");
    // Document number 3 gives the prefix "d3_". An id and the references to it have to change
    // together, or the gradient and the shape would no longer be found once several documents
    // share one SVG.
    const QString out = prefixSvgIds(doc, 3);
    EXPECT_TRUE(out.contains(QLatin1String("id=\"d3_glyph7\"")));
    EXPECT_TRUE(out.contains(QLatin1String("url(#d3_grad)")));
    EXPECT_TRUE(out.contains(QLatin1String("xlink:href=\"#d3_shape\"")));
    EXPECT_TRUE(out.contains(QLatin1String("href='#kept'"))) << "apostrophes are left alone";
    EXPECT_TRUE(prefixSvgIds(QString(), 0).isEmpty());
}

TEST(SvgGlyphDocuments, GlyphGroupsNestedGroupsAndTheWholeDocumentFallback)
{
    const QString doc = QStringLiteral(
        "<svg><g id=\"d0_glyph5\"><g><rect/></g><g/><path/></g><g id=\"d0_glyph50\"><circle/></g></svg>");
    // The cut must end at the matching close tag, so the inner group counts as a level while the
    // self-closing one does not. Stopping at the first close tag would lose the path.
    EXPECT_EQ(extractGlyphGroup(doc, 0, 5), QStringLiteral("<g><rect/></g><g/><path/>"));
    // The id of glyph 5 is the beginning of the id of glyph 50, so the whole id has to match.
    EXPECT_EQ(extractGlyphGroup(doc, 0, 50), QStringLiteral("<circle/>"));
    // Glyph 6 has no group, and everything inside the svg element is returned instead. The bare
    // group in the next check has no svg element, which leaves nothing to return.
    EXPECT_EQ(extractGlyphGroup(doc, 0, 6), QStringLiteral("<g id=\"d0_glyph5\"><g><rect/></g><g/><path/></g>"
                                                           "<g id=\"d0_glyph50\"><circle/></g>"));
    EXPECT_TRUE(extractGlyphGroup(QStringLiteral("<g/>"), 0, 1).isEmpty());
}

TEST(SvgGlyphDocuments, DefinitionsBlocksWinOverLooseDefinitions)
{
    QString defs;
    // The loose gradient "x" is ignored because the document has a defs block.
    collectSvgDefinitions(defs, QStringLiteral("<svg><defs><clipPath id=\"c\"/></defs><linearGradient id=\"x\"/></svg>"));
    EXPECT_EQ(defs, QStringLiteral("<clipPath id=\"c\"/>\n"));
    defs.clear();
    const QString loose = QStringLiteral("<svg><radialGradient id=\"r\"><stop/></radialGradient><mask id=\"m\"/></svg>");
    collectSvgDefinitions(defs, loose);
    // The same document is collected twice on purpose: definitions already in the list must not be
    // appended again, so the expected text holds each one once.
    collectSvgDefinitions(defs, loose);
    EXPECT_EQ(defs, QStringLiteral("<radialGradient id=\"r\"><stop/></radialGradient>\n<mask id=\"m\"/>\n"));
}

TEST(SvgGlyphDocuments, SanitiserRemovesEverythingThatReachesOutside)
{
    struct Case {
        const char* name;
        QString input;
        const char* mustNotContain;
    };
    // Several entries repeat a threat in another spelling: capitals, spaces around the equals
    // sign, apostrophes for quotes. In the nested script, the inner end tag must not end the
    // removal, or the second alert would survive. The nesting entry turns a run of kMaxSvgNesting
    // + 8 letters into that many open groups, and the text below them has to disappear.
    const Case cases[] = {
        {"doctype with entities", QStringLiteral("<!DOCTYPE svg [<!ENTITY a \"b\">]><svg>&a;</svg>"), "ENTITY"},
        {"entity reference", QStringLiteral("<svg>&a;</svg>"), "&a;"},
        {"image element", QStringLiteral("<svg><image href=\"/etc/x.png\"/></svg>"), "image"},
        {"image with content", QStringLiteral("<svg><image xlink:href=\"a.png\"></image></svg>"), "a.png"},
        {"external use", QStringLiteral("<svg><use xlink:href=\"http://x/y.svg#a\"/></svg>"), "http"},
        {"external url", QStringLiteral("<svg><rect fill=\"url(file:///x#y)\"/></svg>"), "file:"},
        {"script", QStringLiteral("<svg><script>alert(1)</script></svg>"), "alert"},
        {"event handler", QStringLiteral("<svg onload=\"x()\"></svg>"), "onload"},
        {"css import", QStringLiteral("<svg><style>@import url(x.css);</style></svg>"), "x.css"},
        {"nested script", QStringLiteral("<svg><script><script>a</script>alert(2)</script></svg>"), "alert"},
        {"script in capitals", QStringLiteral("<svg><SCRIPT>alert(3)</SCRIPT></svg>"), "alert"},
        {"spaced external href", QStringLiteral("<svg><use href = 'http://x/y.svg#a'/></svg>"), "http"},
        {"external url in style", QStringLiteral("<svg><rect style=\"fill:URL( 'http://x/p' )\"/></svg>"), "http"},
        {"unclosed image", QStringLiteral("<svg><g><image href=\"file:///etc/x.png\"><rect/></g></svg>"), "x.png"},
        {"deeper than any glyph", QStringLiteral("<svg>") + QString(kMaxSvgNesting + 8, QLatin1Char('g')).replace(
                                      QLatin1String("g"), QLatin1String("<g>")) + QStringLiteral("<text>deep</text>"),
         "deep"},
    };
    for (const Case& c : cases)
        EXPECT_FALSE(sanitizeSvgDocument(c.input).contains(QLatin1String(c.mustNotContain))) << c.name;
    // References within the document are legitimate, and such input comes back character for
    // character.
    const QString kept = QStringLiteral("<svg><use xlink:href=\"#a\"/><rect fill=\"url(#g)\"/></svg>");
    EXPECT_EQ(sanitizeSvgDocument(kept).toStdString(), kept.toStdString());
    EXPECT_TRUE(sanitizeSvgDocument(QString(kMaxSvgDocumentLength + 1, QLatin1Char(' '))).isEmpty());
    // What is kept is well formed: every element closed, text escaped.
    EXPECT_EQ(sanitizeSvgDocument(QStringLiteral("<svg><g fill=\"url(#a)\"><text>a &lt; b</text>")).toStdString(),
              "<svg><g fill=\"url(#a)\"><text>a &lt; b</text></g></svg>");
    // A tag with more attributes than any glyph carries makes the document unusable.
    QString many = QStringLiteral("<svg><g");
    // The loop includes its upper bound, giving one attribute more than the limit. The names are
    // numbered because a repeated attribute would make the tag malformed for a different reason.
    for (int i = 0; i <= kMaxSvgAttributes; ++i)
        many += QStringLiteral(" a%1=\"\"").arg(i);
    EXPECT_TRUE(sanitizeSvgDocument(many + QStringLiteral("/></svg>")).isEmpty());
}

TEST(OutlineSvg, PlainFontIsOnePathInCurrentColour)
{
    std::string svg;
    ASSERT_TRUE(buildOutlineSvgSpecimen(fixture("fonts/DejaVuSans.ttf").toStdString(), "Hello", svg, {}));
    // Five letters still give a single path, so the outlines of the whole text are joined.
    EXPECT_EQ(occurrences(svg, "<path"), 1);
    EXPECT_EQ(occurrences(svg, "fill=\"currentColor\""), 1);
    // Searching backwards from position 0 can match only at the very start, which makes this a
    // "starts with" test.
    EXPECT_EQ(svg.rfind("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 ", 0), 0u);
    EXPECT_NE(svg.find(" C "), std::string::npos) << "conic segments are written as cubic";
    EXPECT_EQ(svg.find(" Q "), std::string::npos);
}

TEST(OutlineSvg, ColrLayersBecomeOneGroupEach)
{
    std::string svg;
    ASSERT_TRUE(buildOutlineSvgSpecimen(fixture("generated/colr-v0-halves.ttf").toStdString(), "A", svg, {}));
    EXPECT_EQ(occurrences(svg, "<g "), 2);
    EXPECT_EQ(occurrences(svg, "rgba(255,0,0,1.0)"), 1);
    EXPECT_EQ(occurrences(svg, "rgba(0,0,255,1.0)"), 1);
    // This builder leaves the caller's string untouched on failure, unlike buildSvgGlyphSpecimen,
    // which empties it.
    std::string unchanged = "keep";
    EXPECT_FALSE(buildOutlineSvgSpecimen("/no/such.ttf", "A", unchanged, {}));
    EXPECT_EQ(unchanged, "keep");
}

TEST(OutlineSvg, NumbersHaveOneDecimal)
{
    EXPECT_EQ(svgNumber(12), "12.0");
    EXPECT_EQ(svgNumber(-3.26), "-3.3");
    // Rounding a small negative number keeps its sign, so the text is "-0.0" rather than "0.0".
    EXPECT_EQ(svgNumber(-0.04), "-0.0");
}

TEST(SvgGlyphSpecimen, GlyphDocumentsOnACommonBaseline)
{
    std::string svg;
    ASSERT_TRUE(buildSvgGlyphSpecimen(fixture("generated/svg.ttf").toStdString(), "ABx C", svg, {}));
    // A, B and C have documents (x has none but still advances); space is a fifth of an em.
    EXPECT_EQ(occurrences(svg, "<g transform=\"translate("), 3);
    EXPECT_NE(svg.find("translate(0, 0)"), std::string::npos);
    EXPECT_NE(svg.find("translate(600, 0)"), std::string::npos);
    EXPECT_NE(svg.find("translate(2000, 0)"), std::string::npos) << "600 + 600 + 600 + 200";
    EXPECT_NE(svg.find("viewBox=\"0 -850 2600 1100\""), std::string::npos);

    // No SVG table: the outline route answers.
    ASSERT_TRUE(buildSvgGlyphSpecimen(fixture("fonts/DejaVuSans.ttf").toStdString(), "A", svg, {}));
    EXPECT_NE(svg.find("currentColor"), std::string::npos);
    EXPECT_FALSE(buildSvgGlyphSpecimen("/no/such.ttf", "A", svg, {}));
    EXPECT_TRUE(svg.empty());
}
