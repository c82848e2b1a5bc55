/*
 * Fills gaps in a catalogue row from the words of its names and file path, and scores how well a
 * style can stand for its family. Style inference writes weight, width, case and spacing into the
 * FontStyleItem it is given; representativeScore reads those same fields, so inferred values count
 * only when set before scoring. Family classification is a separate cascade over the family name
 * in which the first rule that fits wins.
 */
#include "catalog/filter/RowInference.h"

#include "catalog/filter/FamilyNameRules.h"
#include "catalog/filter/WordText.h"
#include "fontfile/StyleClassWords.h"

#include <initializer_list>
#include <span>

namespace {

using Words = std::initializer_list<const char*>;

// Used on texts the caller lower-cased.
bool hasAny(const QString& text, Words words)
{
    for (const char* w : words) {
        if (text.contains(QLatin1String(w)))
            return true;
    }
    return false;
}

}  // namespace

QString familyFromRecord(const QString& familyName, const QString& path)
{
    const QString family = familyName.trimmed();
    if (!family.isEmpty())
        return family;
    // lastIndexOf gives -1 for an absent separator, so a path without folders starts at index 0
    // and is taken whole.
    const qsizetype slash = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    QString name = path.mid(slash + 1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // Only the last extension is cut: "a.b.ttf" becomes "a.b".
    if (dot > 0)
        name.truncate(dot);
    return name;
}

void inferStyleClasses(FontStyleItem& style, bool recordMonospace)
{
    inferStyleClasses(style, recordMonospace, WordText(style.filePath));
}

void inferStyleClasses(FontStyleItem& style, bool recordMonospace, const WordText& p)
{
    const WordText s(style.styleName);
    using namespace Kernova::StyleWords;
    // "ultra" counts as bold only in the style name, and not when that name spells ultralight.
    const bool bold = s.holdsAny(kBold) || p.holdsAny(kBold)
                      || (s.holds("ultra") && !s.holdsAny({"ultralight", "ultra light"}));
    // A kNotLight word in either text cancels light, even when the light word came from the other
    // text.
    const bool light = (s.holdsAny(kLight) || p.holdsAny(kLight) || s.endsWithAny({"-lt", "-th"}))
                       && !s.holdsAny(kNotLight) && !p.holdsAny(kNotLight);
    // When both weights or neither are found, propWeight keeps the value it came in with; width
    // below works the same way.
    if (bold && !light)
        style.propWeight = 2;
    else if (light && !bold)
        style.propWeight = 0;

    const bool condensed = s.holdsAny(kCondensed) || p.holdsAny(kCondensed);
    const bool expanded = s.holdsAny(kExpanded) || p.holdsAny(kExpanded);
    if (condensed && !expanded)
        style.propWidth = 0;
    else if (expanded && !condensed)
        style.propWidth = 2;

    // Capitals words win over a "mixed" casing, and with no evidence propCase stays as it was.
    if (s.holdsAny(capitalsWords()) || p.holdsAny(capitalsWords()) || style.casing == QLatin1String("uppercase"))
        style.propCase = 1;
    else if (style.casing == QLatin1String("mixed"))
        style.propCase = 0;

    if (!recordMonospace) {
        // This can set the flag but never clears it.
        if (namesMonospaceStyle(s, p))
            style.isMonospace = true;
    }
}

int familyClassification(const QString& family, int classification, bool isMonospace)
{
    const WordText f(family);
    if (namesDingbatFamily(f))
        return 8;
    if (isMonospace || namesMonospaceFamily(f))
        return 5;
    // Codes outside 0 to 8 fall through to the name words.
    if (classification >= 0 && classification <= 8)
        return classification;
    if (f.holdsAny({"slab", "rockwell", "clarendon", "arvo", "zillaslab", "museo slab"}))
        return 2;
    if (f.holdsAny({"blackletter", "fraktur", "old english", "unifraktur", "textura", "schwabacher", "rotunda",
                    "germania", "vn gothic", "vngothic"}))
        return 4;
    // Tested before the serif words, so a name holding both "sans" and "serif" gets 1.
    if (f.holdsAny({"sans", "grotesk"}) || f.equals("arial") || f.equals("calibri") || f.equals("tahoma")
        || f.equals("verdana") || f.equals("helvetica"))
        return 1;
    if (f.holdsAny({"serif", "times", "georgia", "garamond", "bodoni", "didot", "baskerville"}))
        return 0;
    if (f.holdsAny({"script", "brush", "calligraph", "cursive"}))
        return 3;
    if (f.holdsAny({"hand", "comic", "marker", "pen", "sketch"}))
        return 6;
    // Nothing decided a class: none is shown rather than a wrong one.
    return -1;
}

bool isAdobeFontPath(const QString& path)
{
    QString p = path.toLower();
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (hasAny(p, {"adobe/coresync/plugins/livetype", "adobe/fonts", "adobe/disabledfonts", "common files/adobe/fonts"}))
        return true;
    return p.contains(QLatin1String("/appdata/")) && p.contains(QLatin1String("/adobe/"))
           && p.contains(QLatin1String("/fonts/"));
}

int representativeScore(const FontStyleItem& style, const QString& lowerFamily, bool colorRow,
                        const CatalogFilterSnapshot& f)
{
    const WordText s(style.styleName);
    const WordText p(style.filePath);
    // A "Regular" style with weight 1 and width 1 gets 120 + 50 + 150 = 320, if its path holds no
    // penalised word.
    int score = style.propWeight == 1 ? 120 : style.propWeight == 0 ? 20 : style.propWeight == 2 ? -60 : 0;
    score += style.propWidth == 1 ? 50 : -40;
    if (s.holdsAny({"italic", "oblique"}) || p.holdsAny({"italic", "it.", "_i.", "-i."}))
        score -= 200;
    if (s.endsWithAny({"regular", "book", "roman", "normal", "psmt", "mt"})
        || style.styleName.toLower() == lowerFamily)
        score += 150;
    else if (s.holdsAny({"regular", "book", "roman", "normal"}))
        score += 80;
    if (s.holdsAny({"black", "ultra", "heavy"}) || p.holdsAny({"black", "ultra"}))
        score -= 100;
    if (s.holds("bold") || p.holdsAny({"bold", "bd."}))
        score -= 60;
    if (colorRow && style.isColor)
        score += 200;

    // 255 becomes -1, which no requested class (0 or above) can equal.
    const int classification = style.classification == 255 ? -1 : style.classification;
    if (f.classification >= 0) {
        const bool match = f.classification == 5 ? (classification == 5 || style.isMonospace)
                                                  : classification == f.classification;
        // A match instead of a miss is worth 3000 points, while the points above stay between -460
        // and 520, so one filter outweighs them all.
        score += match ? 2000 : -1000;
    }
    const std::pair<int, uint8_t> classes[] = {{f.weight, style.propWeight},   {f.width, style.propWidth},
                                               {f.xHeight, style.propXHeight}, {f.contrast, style.propContrast},
                                               {f.caseFilter, style.propCase}};
    for (const auto& [wanted, value] : classes) {
        if (wanted >= 0)
            score += value == wanted ? 2000 : -1000;
    }
    if (f.monospace >= 0)
        score += style.isMonospace == (f.monospace == 1) ? 2000 : -1000;
    if (f.isVariable && style.isVariable)
        score += 800;
    if (f.isColor && style.isColor)
        score += 800;
    // The format bonus needs exactly one of the two format filters; with both set, neither format
    // is preferred.
    if (f.isOtf && !f.isTtf && style.format == QLatin1String("OTF"))
        score += 800;
    if (f.isTtf && !f.isOtf && style.format == QLatin1String("TTF"))
        score += 800;
    return score;
}
