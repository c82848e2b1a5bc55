#include "analysis/ClassificationDecision.h"

#include "fontfile/StyleClassWords.h"

#include <initializer_list>
#include <span>
#include <string_view>

namespace Kernova {
namespace {

bool containsAny(const QString& text, std::initializer_list<const char*> words)
{
    for (const char* word : words)
        if (text.contains(QLatin1String(word)))
            return true;
    return false;
}

bool equalsAny(const QString& text, std::initializer_list<const char*> words)
{
    for (const char* word : words)
        if (text == QLatin1String(word))
            return true;
    return false;
}

// A sheet without Latin letters from a font the catalogue files under a
// writing system (Arabic, Devanagari, CJK...) rather than as symbols.
bool isTextOfAnotherScript(const ClassificationEvidence& e)
{
    return e.rendered && !e.hasLatinLetters && !e.primaryScript.isEmpty()
           && e.primaryScript != QLatin1String("latin") && e.primaryScript != QLatin1String("symbol");
}

// The name tests, each a plain case-sensitive substring test on the
// lower-cased family and path unless it says otherwise.
struct NameFlags {
    bool mono = false, dingbat = false, slab = false, blackletter = false, sans = false, serif = false;
    bool script = false, hand = false, bold = false, light = false, condensed = false, expanded = false;
    bool capsName = false;
};

NameFlags nameFlags(const ClassificationEvidence& e)
{
    const QString& family = e.family;
    const QString& path = e.path;
    const auto either = [&](std::initializer_list<const char*> words) {
        return containsAny(family, words) || containsAny(path, words);
    };
    // The style words are matched in the UTF-8 texts: an ASCII word never
    // matches inside a multi-byte character.
    const std::string familyText = family.toStdString();
    const std::string pathText = path.toStdString();
    const auto eitherOf = [&](std::span<const std::string_view> words) {
        return StyleWords::holdsAny(familyText, words) || StyleWords::holdsAny(pathText, words);
    };
    NameFlags f;

    f.mono = (e.propertiesOk && e.properties.isMonospace) || e.monospaceByAdvance
             || containsAny(family, {"mono ", " mono"}) || family.endsWith(QLatin1String("mono"))
             || containsAny(family, {"-mono", "_mono", "monospace", "monospaced", "courier", "consolas", "fixedsys",
                                     "typewriter"})
             || containsAny(path, {"courier", "consolas"})
             || (family.contains(QLatin1String("console")) && !family.contains(QLatin1String("controller")));

    const bool iconName = containsAny(family, {"icon ", " icons"}) || family.endsWith(QLatin1String("icon"))
                          || family.endsWith(QLatin1String("icons"))
                          || containsAny(family, {"-icon", "_icon", "material icon", "feather icon"});
    // A text font of another script is text by its own letters, whatever
    // its name says ("Noto Sans Runic").
    const bool otherScript = isTextOfAnotherScript(e);
    f.dingbat = (e.rendered && !e.hasLatinLetters && !otherScript)
                || (!otherScript && containsAny(family, {"wingdings", "webdings", "dingbat", "symbol", "fontawesome", "font awesome",
                                        "emoji", "pictogram", "ornament", "flourish", "swash", "fleuron", "doodle",
                                        "border", "vignette", "divider", "zodiac", "runic", "medieval daze"}))
                || iconName
                || containsAny(path, {"wingdings", "webdings", "dingbat", "symbol", "fontawesome", "font-awesome"});

    f.slab = either({"slab"}) || either({"rockwell", "clarendon"}) || family.contains(QLatin1String("arvo"))
             || either({"zillaslab"}) || either({"museo slab"}) || family.contains(QLatin1String("rooney"));

    f.blackletter = containsAny(family, {"blackletter", "fraktur", "unifraktur", "old english", "textura",
                                         "schwabacher", "chwabacher", "rotunda", "germania", "vn gothic", "vngothic"})
                    || containsAny(path, {"blackletter", "fraktur"});

    const bool gothicSans = containsAny(family, {"franklin gothic", "trade gothic", "news gothic", "bank gothic",
                                                 "league gothic", "alternate gothic", "cooper gothic",
                                                 "showcard gothic", "highway gothic", "bell gothic"})
                            || containsAny(path, {"franklin gothic", "trade gothic", "news gothic", "bank gothic"});
    const bool modernSans = containsAny(family, {"satoshi", "inter", "roboto", "poppins", "montserrat", "lato",
                                                 "manrope", "outfit", "geist", "urbanist", "mulish", "nunito",
                                                 "rubik", "figtree", "lexend", "onest"})
                            || containsAny(path, {"satoshi", "inter", "roboto", "poppins", "montserrat", "lato"});
    f.sans = !f.blackletter
             && (containsAny(family, {"sans", "grotesk"})
                 || containsAny(path, {"/sans/", "\\sans\\", "-sans", "_sans", "grotesk"})
                 || equalsAny(family, {"arial", "calibri", "candara", "tahoma", "verdana", "helvetica"})
                 || either({"akzidenz"}) || containsAny(path, {"helvetica", "arial"}) || gothicSans || modernSans);

    f.serif = (either({"serif"}) && !f.sans && !f.slab)
              || containsAny(family, {"times", "georgia", "garamond", "bodoni", "didot", "baskerville", "caslon",
                                      "palatino"})
              || containsAny(path, {"times", "garamond", "georgia"});

    f.script = containsAny(family, {"script", "brush", "calligraph", "italic", "cursive"});
    f.hand = containsAny(family, {"hand", "pen", "sketch", "marker", "chalk", "comic"});

    f.bold = StyleWords::holdsAny(pathText, StyleWords::kBold)
             || (path.contains(QLatin1String("ultra")) && !path.contains(QLatin1String("ultralight"))
                 && !path.contains(QLatin1String("ultra light")))
             || StyleWords::holdsAny(familyText, StyleWords::kBold);
    f.light = eitherOf(StyleWords::kLight) && !eitherOf(StyleWords::kNotLight);
    f.condensed = eitherOf(StyleWords::kCondensed);
    f.expanded = eitherOf(StyleWords::kExpanded);
    f.capsName = eitherOf(StyleWords::kCapitals);
    return f;
}

// The class a network's output index stands for, through the classifier's
// own tables: 10 outputs give Dingbats & Ornaments for 8 and 9; 5 outputs
// give Script for 3 and Decorative for 4.
int classOfIndex(int index, std::size_t outputs)
{
    if (outputs == 10 && index >= 8)
        return 8;
    if (outputs == 5) {
        static constexpr int five[] = {0, 1, 2, 3, 7};
        return five[index];
    }
    return index;
}

constexpr int kDecorative = 7;

// Where neither the name nor the file gives a class, the rules' last step
// calls the font Decorative. Fonts there are mostly display designs, so the
// network replaces that only with a class it finds at least this many times as
// likely as Decorative (chosen on the training tools' validation families).
constexpr float kDecorativeOdds = 6.0f;

// A class word of the name, or a confident guess from the file's own data,
// is set aside only when the network finds another class this sure and this
// many times as likely as the named one: a network trained on a few hundred
// families mistakes sans for slab and roman for script more often than a
// family name or a PANOSE entry is wrong.
constexpr float kFarSurerProbability = 0.85f;
constexpr float kFarSurerOdds = 8.0f;

// The network's probabilities summed over the outputs that stand for `code`.
float probabilityOf(const std::vector<float>& p, int code)
{
    float sum = 0.0f;
    for (std::size_t i = 0; i < p.size(); ++i)
        if (classOfIndex(int(i), p.size()) == code)
            sum += p[i];
    return sum;
}

// The network's vote, or -1 when it did not run or is not sure enough.
// `namelessFallback`: no name, file or PANOSE evidence gives a class.
int networkClass(const ClassificationResult& result, bool namelessFallback, float& confidence)
{
    if (result.classId == -1 || result.probabilities.empty())
        return -1;
    std::vector<float> p = result.probabilities;
    if (p.size() >= 6)
        p[5] = 0.0f;  // fixed width is decided by the font's advances, never by the network
    int best = -1;
    float bestValue = 0.0f;
    for (std::size_t i = 0; i < p.size(); ++i)
        if (p[i] > bestValue) {
            bestValue = p[i];
            best = int(i);
        }
    if (best < 0)
        return -1;
    const int code = classOfIndex(best, p.size());
    if (code > 8)
        return -1;  // a network with more outputs than the class table knows
    const float threshold = (code == 4 || code == 8) ? 0.40f : 0.35f;
    if (bestValue < threshold)
        return -1;
    if (namelessFallback && code != kDecorative && bestValue < kDecorativeOdds * probabilityOf(p, kDecorative))
        return -1;
    confidence = bestValue;
    return code;
}

// The class a word of the family name or path gives, or -1.
int namedClass(const NameFlags& f)
{
    return f.blackletter ? 4 : f.slab ? 2 : f.sans ? 1 : f.serif ? 0 : f.script ? 3 : f.hand ? 6 : -1;
}

}  // namespace

ClassificationDecision decideClassification(const ClassificationEvidence& e)
{
    const NameFlags f = nameFlags(e);
    ClassificationDecision d;
    const bool panoseGuess = e.propertiesOk && e.properties.categoryHint >= 0 && e.properties.categoryConfidence >= 0.85f;
    const int named = namedClass(f);
    const int ownClass = named >= 0 ? named : panoseGuess ? e.properties.categoryHint : -1;
    const bool otherScript = isTextOfAnotherScript(e);

    const auto settle = [&](int classification, float confidence, int source, bool own) {
        d.classification = classification;
        d.categoryConf = confidence;
        d.categorySource = source;
        d.ownEvidence = own;
    };
    float netConfidence = 0.0f;
    // The sheet of a text font of another script shows none of its letters.
    const int net = otherScript ? -1 : networkClass(e.network, ownClass < 0, netConfidence);

    if (f.mono && f.dingbat) {
        settle(8, 0.95f, 2, true);
    } else if (f.mono) {
        settle(5, 0.99f, 2, true);
    } else if (f.dingbat) {
        settle(8, 0.95f, 2, true);
    } else if (ownClass >= 0) {
        const float ownOdds = net >= 0 ? probabilityOf(e.network.probabilities, ownClass) : 0.0f;
        if (net >= 0 && net != ownClass && netConfidence >= kFarSurerProbability
            && netConfidence >= kFarSurerOdds * ownOdds)
            settle(net, netConfidence, 2, false);
        else if (net == ownClass)
            settle(net, netConfidence, 2, true);
        else if (named >= 0)
            settle(named, 0.5f, 3, true);
        else
            settle(e.properties.categoryHint, e.properties.categoryConfidence, 2, true);
    } else if (net >= 0) {
        settle(net, netConfidence, 2, false);
    } else if (otherScript) {
        settle(-1, 0.0f, 3, false);  // decided: no class the evidence supports
    } else {
        settle(kDecorative, 0.5f, 3, false);
    }

    if (e.propertiesOk) {
        d.propWeight = e.properties.weightBucket;
        d.propWidth = e.properties.widthBucket;
        d.propXHeight = e.properties.xHeightBucket;
        d.propContrast = e.properties.contrastBucket;
        d.propCase = e.properties.caseBucket;
    }
    d.isMonospace = d.classification == 5 || f.mono;
    const ClassificationResult& n = e.network;
    if (!e.propertiesOk && n.hasAuxiliary) {
        const auto take = [](int aux, int& value) {
            if (aux >= 0)
                value = aux;
        };
        take(n.auxWeight, d.propWeight);
        take(n.auxWidth, d.propWidth);
        take(n.auxContrast, d.propContrast);
        take(n.auxXHeight, d.propXHeight);
        take(n.auxCase, d.propCase);
        if (n.auxMono == 1)
            d.isMonospace = true;
    }
    if (f.bold && !f.light)
        d.propWeight = 2;
    else if (f.light && !f.bold)
        d.propWeight = 0;
    if (f.condensed && !f.expanded)
        d.propWidth = 0;
    else if (f.expanded && !f.condensed)
        d.propWidth = 2;
    if (f.capsName)
        d.propCase = 1;
    else if (e.propertiesOk && e.properties.hasDistinctLowercase && e.properties.hasUppercase)
        d.propCase = 0;
    else if (d.classification == 8 && (!e.propertiesOk || !e.properties.hasDistinctLowercase))
        d.propCase = 1;
    return d;
}

}  // namespace Kernova
