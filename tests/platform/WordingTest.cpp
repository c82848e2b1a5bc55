// The words the program builds for users: counts with their noun, and the
// first name taken from the password entry.
#include "platform/UserName.h"
#include "platform/Wording.h"

#include <QLocale>

#include <gtest/gtest.h>

using namespace Kernova::Platform;

TEST(Wording, CountsTakeTheirNoun)
{
    // The expected `1,585` needs a locale that groups digits with commas, so the default is fixed
    // for this test.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    struct Case { qint64 n; const char* one; const char* many; const char* text; };
    // An empty `many` means the noun takes a plain `s`; `families` has to be spelled out. Zero
    // takes the plural.
    const Case cases[] = {
        {0, "font", "", "0 fonts"},           {1, "font", "", "1 font"},
        {2, "style", "", "2 styles"},         {1, "cluster", "", "1 cluster"},
        {1585, "font", "", "1,585 fonts"},    {1, "font family", "font families", "1 font family"},
        {100, "font family", "font families", "100 font families"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(counted(c.n, QString::fromUtf8(c.one), QString::fromUtf8(c.many)), QString::fromUtf8(c.text)) << c.n;
    // The default locale is process-wide, so it goes back to the system's for later tests.
    QLocale::setDefault(QLocale::system());
}

TEST(Wording, FirstNameFromThePasswordEntry)
{
    struct Case { const char* gecos; const char* login; const char* first; };
    // `Ada Lovelace,,,` is cut at the first comma, and its first word is `Ada`. `ADA` for login
    // `ada` gives nothing, so that comparison ignores case.
    const Case cases[] = {
        {"Ada Lovelace,,,", "ada", "Ada"},
        {"  Grace   Brewster Hopper ", "grace", "Grace"},
        {"", "ada", ""},
        {",,,", "ada", ""},
        {"ada", "ada", ""},  // the login name again is no name
        {"ADA", "ada", ""},
        {"Émile Zola,Room 2", "ez", "Émile"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(firstNameFromPasswordEntry(QString::fromUtf8(c.gecos), QString::fromUtf8(c.login)),
                  QString::fromUtf8(c.first))
            << c.gecos;
}
