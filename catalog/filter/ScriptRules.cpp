/*
 * Guesses a script from a family name, turns filter texts into script ids, and decides whether a
 * catalogue row passes a script filter. The guess is one long cascade in which the first matching
 * rule wins, so the order of the rules is part of the result. The row test combines the row's
 * primary script, its listed scripts and its glyph count, and takes its limits for some scripts
 * from the table behind limitedScriptRule. Ids are mostly compared exactly, so a filter text has
 * to go through normalizeScriptName before it reaches matchesScriptFilter.
 */
#include "catalog/filter/ScriptRules.h"

#include "catalog/filter/FamilyNameRules.h"

#include "catalog/model/FontItem.h"

#include <QStringList>

#include <initializer_list>

namespace {

using Words = std::initializer_list<const char*>;

// Matches inside words too. The default is case-sensitive, so callers either lower-case the text
// first or pass Qt::CaseInsensitive.
bool containsAny(const QString& text, Words words, Qt::CaseSensitivity cs = Qt::CaseSensitive)
{
    for (const char* w : words) {
        if (text.contains(QLatin1String(w), cs))
            return true;
    }
    return false;
}

// Whole-string comparison that respects letter case, so each caller's list must be spelled exactly
// as the text will arrive.
bool equalsAny(const QString& text, Words words)
{
    for (const char* w : words) {
        if (text == QLatin1String(w))
            return true;
    }
    return false;
}

// The first id of `ids` whose words (underscores read as blanks) the name
// contains; empty when none.
QString firstIdIn(const QString& name, Words ids)
{
    // List order decides when one id's words lie inside another's: the longer id has to come
    // first.
    for (const char* id : ids) {
        QString words = QString::fromLatin1(id);
        // "tai_le" is searched for as "tai le" but returned with its underscore.
        words.replace(QLatin1Char('_'), QLatin1Char(' '));
        if (name.contains(words))
            return QString::fromLatin1(id);
    }
    return {};
}

// The body of detectScriptFromFamilyName on the lower-cased name; empty when
// no rule holds.
QString detectFromLowerName(const QString& n)
{
    QString id;
    // "color emoji" may stand anywhere in the name, while "noto emoji" must be the whole name.
    if (n.contains(QLatin1String("color emoji")) || n == QLatin1String("noto emoji"))
        return QStringLiteral("emoji");
    // The assignment inside the condition overwrites id at each such step, and an empty result
    // moves on to the next rule. "noto znamenny musical notation" holds both "znamenny" and
    // "music" and gets the first, as it is listed first.
    if (!(id = firstIdIn(n, {"znamenny", "music", "math", "signwriting"})).isEmpty())
        return id;
    // Singular "icon" counts only as a separate word or at the start of the name, so "silicon
    // valley" is not taken for a symbol family by it.
    if (containsAny(n, {"allkin", "icons", "material icon"}) || containsNameToken(n, QStringLiteral("icon"))
        || n.startsWith(QLatin1String("icon")) || containsAny(n, {"symbols", "symbol", "dingbat", "ornament"}))
        return QStringLiteral("symbol");
    if (!(id = firstIdIn(n, {"balinese", "javanese", "sundanese", "batak", "buginese", "makasar", "rejang", "kawi"}))
             .isEmpty())
        return id;
    if (containsAny(n, {"thai", "kanit", "prompt", "mitr", "pridi", "trirong", "taviraj", "krub", "sarabun",
                        "chakra petch", "bai jamjuree", "maitree", "fahkwang", "k2d", "srisakdi", "niramit",
                        "charmonman", "kodchasan", "pattaya", "koho"}))
        return QStringLiteral("thai");
    if (n.contains(QLatin1String("lao")))
        return QStringLiteral("lao");
    // The second list needs the whole name to match: with a substring test, "metal" would pull
    // every name containing that word into Khmer.
    if (n.contains(QLatin1String("khmer"))
        || equalsAny(n, {"siemreap", "angkor", "battambang", "bokor", "chenla", "fasthand", "freehand", "koulen",
                         "metal", "moul", "oddor", "preahvihear", "suwannaphum", "taprom"}))
        return QStringLiteral("khmer");
    if (containsAny(n, {"myanmar", "burmese"}))
        return QStringLiteral("myanmar");
    if (!(id = firstIdIn(n, {"tagalog", "hanunoo", "buhid", "tagbanwa", "cham", "tai_le"})).isEmpty())
        return id;
    if (containsAny(n, {"new tai lue", "tai lue"}))
        return QStringLiteral("new_tai_lue");
    if (!(id = firstIdIn(n, {"tai_tham", "tai_viet", "kayah_li"})).isEmpty())
        return id;
    if (containsAny(n, {"np hmong", "nyiakeng"}))
        return QStringLiteral("np_hmong");
    if (!(id = firstIdIn(n, {"pahawh_hmong", "miao"})).isEmpty())
        return id;
    // This rule and the Korean one stand before the late "gothic" id, because "dela gothic",
    // "dotgothic" and "gothic a1" contain that word too. The "bullet" exception keeps a bullet
    // font with "japanese" in its name out of this script; matchesScriptFilter refuses one such
    // family by its full name.
    if (containsNameToken(n, QStringLiteral("jp"))
        || containsAny(n, {"mincho", "zen kaku", "zen maru", "zen antique", "shippori", "kaisei", "kiwi maru",
                           "dela gothic", "dotgothic", "hachi maru", "yuji", "reggae one", "rocknroll", "potta",
                           "yusei magic", "sawarabi", "kosugi", "mplus"})
        || (n.contains(QLatin1String("japanese")) && !n.contains(QLatin1String("bullet"))))
        return QStringLiteral("japanese");
    if (containsNameToken(n, QStringLiteral("kr"))
        || containsAny(n, {"korean", "hangul", "nanum", "do hyeon", "gothic a1", "sunflower", "jua",
                           "black han sans", "gaegu", "yeon sung", "song myung", "dokdo", "gamja flower",
                           "poor story", "hi melody", "kirang haerang", "single day", "gugi", "stylish"}))
        return QStringLiteral("korean");
    if (n.contains(QLatin1String("tangut")))
        return QStringLiteral("tangut");
    // The tokens sc, tc and hk count only beside "noto", "source han" or "zcool". "noto sans sc"
    // is therefore Chinese, while "alegreya sc", where the letters mean small capitals, is not.
    if (containsAny(n, {"chinese", "hanzi", "nushu"})
        || (containsAny(n, {"noto", "source han", "zcool"})
            && (containsNameToken(n, QStringLiteral("sc")) || containsNameToken(n, QStringLiteral("tc"))
                || containsNameToken(n, QStringLiteral("hk"))))
        || containsAny(n, {"long cang", "ma shan zheng", "liu jian", "zhi mang"}))
        return QStringLiteral("chinese");
    if (!(id = firstIdIn(n, {"hentaigana", "khitan"})).isEmpty())
        return id;
    if (containsAny(n, {"devanagari", "hindi",     "hind",          "mukta",          "rozha one", "rajdhani",
                        "teko",       "kalam",     "eczar",         "karma",          "jaldi",     "sarala",
                        "yatra one",  "rhodium libre", "palanquin", "modak",          "cambay",    "halant",
                        "kadwa",      "biryani",   "sahitya",       "arya",           "dekko",     "sura",
                        "asar",       "kurale",    "tillana",       "sumana",         "ranga",     "rasa",
                        "vesper libre", "inknut antiqua", "pragati narrow", "martel", "gotu"}))
        return QStringLiteral("devanagari");
    if (containsAny(n, {"bengali", "bangla"}) || equalsAny(n, {"galada", "mina", "atri"}))
        return QStringLiteral("bengali");
    // "tamil" is part of every "tamil supplement" name, so the longer id must stay first or it
    // would never be returned.
    if (!(id = firstIdIn(n, {"tamil_supplement", "tamil"})).isEmpty())
        return id;
    if (n.contains(QLatin1String("telugu"))
        || equalsAny(n, {"suranna", "ramabhadra", "timmana", "mallanna", "mandali", "peddana", "dhanna", "suravaram",
                         "gautami"}))
        return QStringLiteral("telugu");
    if (n.contains(QLatin1String("kannada")))
        return QStringLiteral("kannada");
    if (n.contains(QLatin1String("malayalam")) || equalsAny(n, {"gayathri", "chilanka", "manjari"}))
        return QStringLiteral("malayalam");
    if (n.contains(QLatin1String("gujarati")) || equalsAny(n, {"shrikhand", "mogra"}))
        return QStringLiteral("gujarati");
    if (!(id = firstIdIn(n, {"gurmukhi", "oriya", "sinhala", "tibetan", "ol_chiki", "meetei_mayek", "lepcha", "limbu",
                             "saurashtra", "chakma"}))
             .isEmpty())
        return id;
    if (containsAny(n, {"syloti nagri", "sylheti nagri"}))
        return QStringLiteral("sylheti_nagri");
    if (!(id = firstIdIn(n, {"kaithi",       "sharada",       "takri",         "modi",       "tirhuta",
                             "mahajani",     "grantha",       "nandinagari",   "dives_akuru", "newa",
                             "khojki",       "khudawadi",     "multani",       "dogra",      "gunjala_gondi",
                             "masaram_gondi", "wancho",       "tangsa",        "bhaiksuki",  "marchen",
                             "zanabazar_square", "soyombo",   "ahom",          "sora_sompeng", "siddham",
                             "sunuwar",      "toto",          "nag_mundari",   "warang_citi", "indic_siyaq"}))
             .isEmpty())
        return id;
    if (containsAny(n, {"arabic", "kufi", "naskh", "ruqaa"})
        || equalsAny(n, {"amiri", "cairo", "tajawal", "almarai", "mada", "lateef", "scheherazade new", "markazi text",
                         "changa", "lalezar", "harmattan", "mirza", "rakkas", "katibeh", "aref ruqaa"})
        || containsAny(n, {"reem kufi", "urdu", "nastaliq"}))
        return QStringLiteral("arabic");
    if (n.contains(QLatin1String("hebrew"))
        || equalsAny(n, {"alef", "assistant", "heebo", "frank ruhl libre", "david libre"}))
        return QStringLiteral("hebrew");
    // The syriac row in limitedScriptRule lists these same words as nameWords; a word added to
    // only one place makes the guess and the filter disagree.
    if (containsAny(n, {"syriac", "estrangelo", "idiqlat", "ramsina"}))
        return QStringLiteral("syriac");
    if (!(id = firstIdIn(n, {"thaana", "mongolian", "samaritan", "mandaic", "manichaean"})).isEmpty())
        return id;
    if (n.contains(QLatin1String("aramaic")))
        return QStringLiteral("imperial_aramaic");
    if (!(id = firstIdIn(n, {"inscriptional_pahlavi", "psalter_pahlavi"})).isEmpty())
        return id;
    // The name needs only "parthian", but the id carries a longer form, which firstIdIn could not
    // return from that word alone.
    if (n.contains(QLatin1String("parthian")))
        return QStringLiteral("inscriptional_parthian");
    // "old_sogdian" has to precede "sogdian", which every such name also contains.
    if (!(id = firstIdIn(n, {"avestan", "elymaic", "hatran", "nabataean", "palmyrene", "old_persian",
                             "old_south_arabian", "old_north_arabian", "old_sogdian", "sogdian", "chorasmian",
                             "old_turkic", "old_uyghur", "yezidi", "ottoman_siyaq"}))
             .isEmpty())
        return id;
    if (containsAny(n, {"georgian", "bpg"}))
        return QStringLiteral("georgian");
    if (!(id = firstIdIn(n, {"armenian", "caucasian_albanian"})).isEmpty())
        return id;
    if (containsAny(n, {"ethiopic", "abyssinica"}))
        return QStringLiteral("ethiopic");
    if (!(id = firstIdIn(n, {"tifinagh", "nko", "vai", "adlam", "bamum", "bassa_vah", "mende_kikakui", "osmanya",
                             "medefaidrin"}))
             .isEmpty())
        return id;
    if (n.contains(QLatin1String("hanifi rohingya")))
        return QStringLiteral("rohingya");
    if (n.contains(QLatin1String("canadian")))
        return QStringLiteral("canadian_aboriginal");
    if (!(id = firstIdIn(n, {"cherokee", "osage", "mayan_numerals"})).isEmpty())
        return id;
    // Has to run before the Egyptian rule, whose "hieroglyphs" would otherwise claim "noto sans
    // anatolian hieroglyphs".
    if (containsAny(n, {"anatolian hieroglyphs", "anatolian"}))
        return QStringLiteral("anatolian_hieroglyphs");
    if (containsAny(n, {"hieroglyphs", "egyptian"}))
        return QStringLiteral("egyptian_hieroglyphs");
    if (!(id = firstIdIn(n, {"cuneiform", "ugaritic", "phoenician", "linear_a", "linear_b", "cypro_minoan",
                             "cypriot", "coptic", "carian", "lycian", "lydian", "ogham", "runic", "old_permic",
                             "glagolitic", "old_hungarian", "old_italic", "gothic", "brahmi", "kharoshthi",
                             "vithkuqi", "elbasan", "todhri", "meroitic", "deseret", "duployan", "pau_cin_hau"}))
             .isEmpty())
        return id;
    // firstIdIn turns underscores into blanks only, so the hyphenated and the joined spelling need
    // a rule of their own.
    if (containsAny(n, {"phagspa", "phags-pa"}))
        return QStringLiteral("phags_pa");
    // An empty result here is what detectScriptFromFamilyName turns into "latin".
    return firstIdIn(n, {"shavian", "mro", "yi", "lisu"});
}

// Matches the exact spelling only, so "Arial Narrow" is not a common family although "Arial" is.
bool isCommonFamily(const QString& family, bool withRobotoFlex)
{
    for (const char* name : commonFamilies(withRobotoFlex)) {
        if (family == QLatin1String(name))
            return true;
    }
    return false;
}

// Ignores letter case, unlike equalsAny: a prefix "Rubik" also covers "rubik mono".
bool startsWithAny(const QString& text, Words words)
{
    for (const char* w : words) {
        if (text.startsWith(QLatin1String(w), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

bool listHolds(const QStringList& list, const QString& id)
{
    for (const QString& s : list) {
        if (s.compare(id, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

}  // namespace

std::initializer_list<const char*> commonFamilies(bool withRobotoFlex)
{
    // An initializer_list only points at its elements, so these are static: a list local to the
    // call would leave the caller with a dangling view. The second list repeats the first and adds
    // "Roboto Flex", so a change to the shared names belongs in both.
    static const std::initializer_list<const char*> nine = {
        "Arial",       "Arial Unicode MS", "Calibri",  "Times New Roman", "Tahoma", "Segoe UI", "Courier New",
        "Lucida Sans Unicode", "Microsoft Sans Serif"};
    static const std::initializer_list<const char*> ten = {
        "Arial",       "Arial Unicode MS", "Calibri",  "Times New Roman", "Tahoma", "Segoe UI", "Courier New",
        "Lucida Sans Unicode", "Microsoft Sans Serif", "Roboto Flex"};
    return withRobotoFlex ? ten : nine;
}

const LimitedScriptRule* limitedScriptRule(const QString& id)
{
    // Values follow the field order of LimitedScriptRule. Only the cyrillic row sets listedGlyphs,
    // at 400, and only the syriac row has its own nameWords. The table is static because callers
    // receive a pointer into it, which stays valid for the rest of the run and must not be freed.
    static const LimitedScriptRule rules[] = {
        {"arabic", 150, true,
         {"hebrew", "japanese", "chinese", "cjk", "korean", "thai", "devanagari", "cyrillic", "greek", "syriac"},
         {}, {}, {}, 0},
        {"cyrillic", 150, false, {"arabic", "hebrew", "japanese", "chinese", "korean", "thai", "syriac"}, {}, {}, {}, 400},
        {"thai", 100, false, {"arabic", "hebrew", "japanese", "chinese", "korean", "cyrillic", "greek", "syriac"}, {}, {},
         {}, 0},
        {"greek", 120, false, {"arabic", "hebrew", "japanese", "chinese", "korean", "thai", "syriac"}, {}, {}, {}, 0},
        {"hebrew", 100, true,
         {"arabic", "japanese", "chinese", "cjk", "korean", "thai", "devanagari", "bengali", "tamil", "telugu", "syriac"},
         {"Amatic SC", "Arimo", "Bona Nova", "Bona Nova SC", "Cardo", "Cousine", "Fredoka", "Google Sans",
          "Libertinus Serif", "Lunasima", "M PLUS 1p", "M PLUS Rounded 1c", "Open Sans", "Tinos", "Andra",
          "Linux Libertine Initials", "BN BenWitch Project", "BN Niv 5000"},
         {"Rubik"}, {}, 0},
        {"syriac", 40, true,
         {"hebrew", "arabic", "japanese", "chinese", "cjk", "korean", "thai", "devanagari", "bengali", "tamil", "telugu",
          "cyrillic", "greek"},
         {}, {"Google Sans", "Rubik"}, {"syriac", "estrangelo", "idiqlat", "ramsina"}, 0},
    };
    // The id is compared exactly, so "Arabic" with a capital finds no rule.
    for (const LimitedScriptRule& rule : rules) {
        if (id == QLatin1String(rule.id))
            return &rule;
    }
    return nullptr;
}

QString normalizeScriptName(const QString& text)
{
    const QString t = text.trimmed().toLower();
    // An empty id is the signal for no filter, and matchesScriptFilter lets every row pass on it.
    if (t.isEmpty() || t == QLatin1String("all") || t == QLatin1String("any") || t.startsWith(QLatin1String("all scripts")))
        return {};
    struct Row {
        Words keys;
        const char* id;
    };
    // Rows are tried from top to bottom and a key may stand anywhere in the text. "latin extended"
    // must therefore stay above "latin", or " Latin Extended " would come back as "latin" instead
    // of "latin_ext".
    static const Row table[] = {
        {{"sunda"}, "sundanese"},
        {{"jawa", "javanese"}, "javanese"},
        {{"bali"}, "balinese"},
        {{"batak"}, "batak"},
        {{"syriac"}, "syriac"},
        {{"arabic"}, "arabic"},
        {{"japan"}, "japanese"},
        {{"korean", "hangul"}, "korean"},
        {{"chinese", "hanzi", "cjk"}, "chinese"},
        {{"thai"}, "thai"},
        {{"devanagari", "hindi"}, "devanagari"},
        {{"hebrew"}, "hebrew"},
        {{"cyrillic", "russian"}, "cyrillic"},
        {{"greek"}, "greek"},
        {{"georgian"}, "georgian"},
        {{"armenian"}, "armenian"},
        {{"ethiopic"}, "ethiopic"},
        {{"bengali"}, "bengali"},
        {{"tamil"}, "tamil"},
        {{"telugu"}, "telugu"},
        {{"kannada"}, "kannada"},
        {{"malayalam"}, "malayalam"},
        {{"gujarati"}, "gujarati"},
        {{"gurmukhi"}, "gurmukhi"},
        {{"sinhala"}, "sinhala"},
        {{"myanmar", "burmese"}, "myanmar"},
        {{"khmer"}, "khmer"},
        {{"tibetan"}, "tibetan"},
        {{"cherokee"}, "cherokee"},
        {{"canadian"}, "canadian_aboriginal"},
        {{"latin extended"}, "latin_ext"},
        {{"latin"}, "latin"},
    };
    for (const Row& row : table) {
        if (containsAny(t, row.keys))
            return QString::fromLatin1(row.id);
    }
    // An id missing from the table, such as "tai_le", passes through unchanged.
    return t;
}

bool containsNameToken(const QString& name, const QString& token)
{
    const QString sp = QStringLiteral(" ");
    const QString hy = QStringLiteral("-");
    // Lists the token at the end, at the start and in the middle, with each pairing of blank and
    // hyphen around it: "noto sans jp" matches "jp" by its ending, "sans jp-bold" by the mixed
    // pair, and "jpfont" not at all.
    return name.endsWith(sp + token) || name.endsWith(hy + token) || name.startsWith(token + sp)
           || name.startsWith(token + hy) || name.contains(sp + token + sp) || name.contains(hy + token + hy)
           || name.contains(sp + token + hy) || name.contains(hy + token + sp);
}

QString detectScriptFromFamilyName(const QString& familyName)
{
    // The word lists of the cascade are lower case and compared case-sensitively, so the name has
    // to be lowered here.
    const QString id = detectFromLowerName(familyName.toLower());
    return id.isEmpty() ? QStringLiteral("latin") : id;
}

// Works from broad refusals to glyph counts. A Google family is excused from the glyph minimum
// only where the script is its primary one; a script it merely lists needs the full count or other
// proof.
bool matchesScriptFilter(const FontItem& row, const QString& s)
{
    if (s.isEmpty())
        return true;
    const bool symbolic = s == QLatin1String("symbol") || s == QLatin1String("emoji");
    // Dingbat and symbol families may list ordinary scripts, so they are refused for every filter
    // except "symbol" and "emoji".
    if (!symbolic
        && (containsAny(row.category, {"Dingbat", "Symbol", "Ornament"}, Qt::CaseInsensitive)
            || namesDingbatFamily(row.family)))
        return false;

    const QString& primary = row.primaryScript;
    const bool primaryIs = primary.compare(s, Qt::CaseInsensitive) == 0;
    const bool listed = listHolds(row.scripts, s);
    const int glyphs = row.glyphCount;
    const bool google = row.isGoogle;

    if (s == QLatin1String("japanese")) {
        // These refusals come before the glyph counts because a large Chinese or Korean font that
        // lists Japanese would otherwise pass on size alone.
        if (equalsAny(row.family, {"Bullets 4(Japanese)", "Celticmd", "Champagne & Limousines", "Xiomara",
                                   "Bad Comic", "Cherry Bomb One"})
            || row.family == QStringLiteral("210 가로세로")
            || row.filePath.contains(QLatin1String("celticm0"), Qt::CaseInsensitive)
            || containsAny(row.family.toLower(), {" sc", " tc", " hk", " kr", "hans", "hant"})
            || containsAny(row.family, {"SimSun", "SimHei", "KaiTi", "FangSong"})
            || row.family.contains(QStringLiteral("微軟")) || row.family.contains(QStringLiteral("微软雅黑"))
            || row.family.contains(QStringLiteral("宋体")))
            return false;
        if (primaryIs && (glyphs >= 1000 || google))
            return true;
        // Merely listing the script needs more glyphs than having it as primary: with 1100 glyphs
        // a primary Japanese family passes and a listed one fails. Families whose primary script
        // is Korean, Chinese or cjk stay out at any size.
        return listed && glyphs >= 1200 && !equalsAny(primary, {"korean", "chinese", "cjk"});
    }
    if (s == QLatin1String("chinese")) {
        // primaryIs knows only the requested id, so a primary of "cjk" has to be accepted
        // separately.
        const bool chinesePrimary = primary.compare(QLatin1String("chinese"), Qt::CaseInsensitive) == 0
                                    || primary.compare(QLatin1String("cjk"), Qt::CaseInsensitive) == 0;
        if (chinesePrimary && (glyphs >= 1000 || google))
            return true;
        // Unlike the Japanese branch, no primary script is refused here: a Japanese family that
        // lists Chinese passes from 1200 glyphs.
        return listed && glyphs >= 1200;
    }
    if (s == QLatin1String("korean"))
        return (primaryIs && (glyphs >= 800 || google)) || (listed && glyphs >= 1000);

    // The rule's exclusions are tested before the primary script, so "Arial" is never shown under
    // Cyrillic, even as a row whose primary script is Cyrillic.
    if (const LimitedScriptRule* rule = limitedScriptRule(s)) {
        if (isCommonFamily(row.family, rule->withRobotoFlex) || equalsAny(primary, rule->excludedPrimaries)
            || equalsAny(row.family, rule->excludedFamilies) || startsWithAny(row.family, rule->excludedPrefixes))
            return false;
        // A primary family below the threshold is not refused yet. With 119 glyphs a Greek one
        // misses the limit of 120, but if it also lists Greek it can still pass by its name or
        // path below.
        if (primaryIs && (glyphs >= rule->threshold || google))
            return true;
        if (!listed)
            return false;
        // The check for zero is needed because 0 means this way is closed; without it any glyph
        // count would pass.
        if (rule->listedGlyphs > 0 && glyphs >= rule->listedGlyphs)
            return true;
        // words may share the array behind own, so own has to stay a named variable in this scope;
        // a list made inside the conditional would be gone before the search.
        const Words own = {rule->id};
        const Words words = rule->nameWords.size() > 0 ? rule->nameWords : own;
        return containsAny(row.family, words, Qt::CaseInsensitive) || containsAny(row.filePath, words, Qt::CaseInsensitive);
    }

    // For these ids the glyph count plays no part; being primary or listed is enough.
    if (equalsAny(s, {"latin", "latin_ext", "symbol", "emoji"}))
        return primaryIs || listed;
    // The limits for the scripts left over: a family with 90 glyphs passes as primary but not when
    // it only lists the script.
    return (primaryIs && (glyphs >= 80 || google)) || (listed && glyphs >= 100);
}
