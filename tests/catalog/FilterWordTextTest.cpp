// The name rules' word search: a byte search over the text reduced to one
// byte per UTF-16 unit must find a word exactly where a case-insensitive
// search of the text does.
#include "catalog/filter/WordText.h"

#include <QString>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

QString text(const char16_t* units)
{
    return QString::fromUtf16(units);
}

TEST(FilterWordText, FindsAWordWhereACaseInsensitiveSearchDoes)
{
    const std::vector<QString> texts = {
        QString(),
        QStringLiteral("Regular"),
        QStringLiteral("SEMI BOLD Italic"),
        QStringLiteral("/usr/share/fonts/GoogleFontsCache/Roboto-BoldCondensed.ttf"),
        text(u"Caf\u00e9 Light"),                    // a non-ASCII letter next to the word
        text(u"\u212Aarla Mono"),                    // the Kelvin sign reads as "k"
        text(u"Clas\u017Fic Bold"),                  // the long s reads as "s"
        text(u"\u0130talic"),                        // capital I with dot: its lower case is "i"
        text(u"Emoji \U0001F600 Condensed"),        // a surrogate pair before the word
        text(u"\u00C9XTRA B\u00D6LD"),              // accented capitals are no ASCII letters
        QStringLiteral("mono"),
        QStringLiteral("Monotype Corsiva"),
    };
    const std::vector<std::string> words = {"bold", "light", "italic", "condensed", "mono", "karla", "classic",
                                            "googlefontscache", "semi bold", "extra", "o"};
    for (const QString& t : texts) {
        const WordText reduced(t);
        for (const std::string& w : words) {
            const QString word = QString::fromStdString(w);
            EXPECT_EQ(reduced.holds(w), t.contains(word, Qt::CaseInsensitive))
                << t.toStdString() << " / " << w;
            EXPECT_EQ(reduced.endsWith(w), t.endsWith(word, Qt::CaseInsensitive)) << t.toStdString() << " / " << w;
            EXPECT_EQ(reduced.startsWith(w), t.startsWith(word, Qt::CaseInsensitive))
                << t.toStdString() << " / " << w;
        }
    }
}

TEST(FilterWordText, ListsAndWholeTextsAreTestedWithoutLetterCase)
{
    const WordText style(QStringLiteral("Ultra Light Oblique"));
    const std::string_view weights[] = {"black", "ultra light"};
    EXPECT_TRUE(style.holdsAny(weights));
    EXPECT_FALSE(style.holdsAny({"bold", "heavy"}));
    EXPECT_TRUE(style.endsWithAny({"italic", "oblique"}));
    EXPECT_TRUE(WordText(QStringLiteral("ARIAL")).equals("arial"));
    EXPECT_FALSE(WordText(QStringLiteral("Arial Narrow")).equals("arial"));
}

}  // namespace
