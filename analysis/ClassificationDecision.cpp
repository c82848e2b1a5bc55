#include "analysis/ClassificationDecision.h"

#include <initializer_list>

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
    f.dingbat = (e.rendered && !e.hasLatinLetters)
                || containsAny(family, {"wingdings", "webdings", "dingbat", "symbol", "fontawesome", "font awesome",
                                        "emoji", "pictogram", "ornament", "flourish", "swash", "fleuron", "doodle",
                                        "border", "vignette", "divider", "zodiac", "runic", "medieval daze"})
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

    const std::initializer_list<const char*> boldWords = {"bold",       "black",     "heavy",    "extrabold",
                                                          "extra bold", "ultra bold", "semibold", "semi bold",
                                                          "demibold",   "demi bold"};
    f.bold = containsAny(path, boldWords)
             || (path.contains(QLatin1String("ultra")) && !path.contains(QLatin1String("ultralight"))
                 && !path.contains(QLatin1String("ultra light")))
             || containsAny(family, boldWords);
    f.light = either({"thin", "hairline", "extralight", "extra light", "ultralight", "ultra light", "light"})
              && !either({"aachen", "highlight", "delight", "flight", "enlight"});
    f.condensed = either({"condensed", "narrow", "compressed", "cond", "compact"});
    f.expanded = either({"expanded", "extended", "wide"});
    f.capsName = either({"bebas", "titling", "all caps", "small caps", "scaps", "allcaps"});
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
    if (namelessFallback && code != kDecorative) {
        float decorative = 0.0f;
        for (std::size_t i = 0; i < p.size(); ++i)
            if (classOfIndex(int(i), p.size()) == kDecorative)
                decorative += p[i];
        if (bestValue < kDecorativeOdds * decorative)
            return -1;
    }
    confidence = bestValue;
    return code;
}

}  // namespace

ClassificationDecision decideClassification(const ClassificationEvidence& e)
{
    const NameFlags f = nameFlags(e);
    ClassificationDecision d;
    const bool panoseGuess = e.propertiesOk && e.properties.categoryHint >= 0 && e.properties.categoryConfidence >= 0.85f;
    const bool namelessFallback =
        !f.blackletter && !f.slab && !f.sans && !f.serif && !f.script && !f.hand && !panoseGuess;

    if (f.mono && f.dingbat) {
        d.classification = 8;
        d.categoryConf = 0.95f;
        d.categorySource = 2;
    } else if (f.mono) {
        d.classification = 5;
        d.categoryConf = 0.99f;
        d.categorySource = 2;
    } else if (f.dingbat) {
        d.classification = 8;
        d.categoryConf = 0.95f;
        d.categorySource = 2;
    } else if (float confidence = 0.0f; (d.classification = networkClass(e.network, namelessFallback, confidence)) >= 0) {
        d.categoryConf = confidence;
        d.categorySource = 2;
    } else if (!f.blackletter && !f.slab && !f.sans && !f.serif && panoseGuess) {
        d.classification = e.properties.categoryHint;
        d.categoryConf = e.properties.categoryConfidence;
        d.categorySource = 2;
    } else {
        d.classification = f.blackletter ? 4
                           : f.slab      ? 2
                           : f.sans      ? 1
                           : f.serif     ? 0
                           : f.script    ? 3
                           : f.hand      ? 6
                                         : 7;
        d.categoryConf = 0.5f;
        d.categorySource = 3;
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
