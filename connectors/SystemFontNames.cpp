/*
 * Keeps a set of lower-case system font names and uses it to decide whether a missing font can be
 * used already. getWindowsSystemFontNames() fills one process-wide set: fontconfig's family names
 * go through addRegistryFontValueNames(), and only then can addSystemFontAliases() widen them, as
 * it looks for names already present. isMissingFontAlreadyAvailable() asks the font database
 * first, then this set, the activated families and at last fontconfig.
 */
#include "connectors/SystemFontNames.h"

#include "activation/FontActivator.h"
#include "db/FontDatabase.h"
#include "platform/AsciiText.h"
#include "platform/FontconfigFamilies.h"
#include "platform/SystemFontDirectories.h"

#include <QStringList>
#include <chrono>
#include <mutex>

namespace Kernova::Connectors {

namespace {

constexpr std::int64_t kRefreshSeconds = 300;

// Both fields are used only with the mutex held. An empty `names` counts as stale whatever
// `refreshedAt` says.
struct NameSet {
    std::mutex mutex;
    std::unordered_set<std::string> names;
    std::int64_t refreshedAt = 0;
};

// The local static is built on first use, which C++ guards against several threads arriving at
// once.
NameSet& nameSet()
{
    static NameSet set;
    return set;
}

// The Latin names of Japanese, Korean and Chinese system fonts with their
// native-script and full-width forms.
const char* const kAliasGroups[][3] = {
    {"ms gothic", "ms ゴシック", "ｍｓ ゴシック"},
    {"ms pgothic", "ms pゴシック", "ｍｓ ｐゴシック"},
    {"ms mincho", "ms 明朝", "ｍｓ 明朝"},
    {"ms pmincho", "ms p明朝", "ｍｓ ｐ明朝"},
    {"meiryo", "メイリオ", nullptr},
    {"yu gothic", "游ゴシック", nullptr},
    {"yu mincho", "游明朝", nullptr},
    {"biz udgothic", "biz udゴシック", nullptr},
    {"biz udpgothic", "biz udpゴシック", nullptr},
    {"biz udmincho", "biz ud明朝", nullptr},
    {"biz udpmincho", "biz udp明朝", nullptr},
    {"malgun gothic", "맑은 고딕", nullptr},
    {"gulim", "굴림", nullptr},
    {"batang", "바탕", nullptr},
    {"dotum", "돋움", nullptr},
    {"gungsuh", "궁서", nullptr},
    {"microsoft yahei", "微软雅黑", nullptr},
    {"simsun", "宋体", nullptr},
    {"nsimsun", "新宋体", nullptr},
    {"simhei", "黑体", nullptr},
    {"kaiti", "楷体", nullptr},
    {"fangsong", "仿宋", nullptr},
    {"microsoft jhenghei", "微軟正黑體", nullptr},
    {"mingliu", "細明體", nullptr},
    {"pmingliu", "新細明體", nullptr},
    {"dfkai-sb", "標楷體", nullptr},
};

std::int64_t nowSeconds()
{
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

using Kernova::Text::lowerAscii;

}  // namespace

// The full-width forms follow the order of ASCII, so one subtraction maps them: U+FF2D gives
// 0xFF2D - 0xFF01 + 0x21 = 0x4D, "M". Other characters stay, and the length does not change.
QString foldFullWidth(const QString& text)
{
    QString folded = text;
    for (QChar& c : folded) {
        const char16_t unit = c.unicode();
        if (unit >= 0xFF01 && unit <= 0xFF5E)
            c = QChar(static_cast<char16_t>(unit - 0xFF01 + 0x21));
        else if (unit == 0x3000)
            c = QLatin1Char(' ');
    }
    return folded;
}

void addRegistryFontValueNames(const QString& valueName, std::unordered_set<std::string>& names)
{
    QString name = valueName.trimmed();
    // The last bracket is taken, so "Foo (Bar) (TrueType)" becomes "Foo (Bar)". A bracket at
    // position 0 is left alone, as cutting there would leave no name.
    const qsizetype paren = name.lastIndexOf(QLatin1Char('('));
    if (paren > 0)
        name = name.left(paren).trimmed();
    for (const QString& piece : name.split(QLatin1Char('&'), Qt::SkipEmptyParts)) {
        const QString part = piece.trimmed();
        if (part.isEmpty())
            continue;
        // QString's toLower() also lowers letters beyond ASCII, such as full-width ones.
        // isWindowsSystemFontName() must lower its names in the same way, or they would miss these
        // entries.
        names.insert(part.toLower().toStdString());
        const QString folded = foldFullWidth(part);
        if (folded != part)
            names.insert(folded.toLower().toStdString());
    }
}

void addSystemFontAliases(std::unordered_set<std::string>& names)
{
    for (const auto& group : kAliasGroups) {
        // One member found in any column is enough. The table has to stay in lower case, because
        // it is compared with lower-case names as plain bytes; the nullptr slots must be skipped
        // before a std::string is made from them.
        bool present = false;
        for (const char* member : group)
            present = present || (member != nullptr && names.count(member) > 0);
        if (!present)
            continue;
        for (const char* member : group) {
            if (member != nullptr)
                names.insert(member);
        }
    }
}

std::unordered_set<std::string> getWindowsSystemFontNames(Platform::FontconfigFamilies& families)
{
    NameSet& set = nameSet();
    // Held through the rebuild as well, so another thread waits for the full set and cannot see it
    // half filled.
    const std::lock_guard lock(set.mutex);
    const std::int64_t now = nowSeconds();
    // A set built at second 1000 is still returned at 1299 and built anew at 1300.
    if (!set.names.empty() && now - set.refreshedAt < kRefreshSeconds)
        return set.names;
    set.names.clear();
    for (const std::string& family :
         families.familyNamesIn(Platform::systemFontDirectories()))
        addRegistryFontValueNames(QString::fromStdString(family), set.names);
    addSystemFontAliases(set.names);
    set.refreshedAt = now;
    return set.names;
}

bool isWindowsSystemFontName(const std::string& name, Platform::FontconfigFamilies& families)
{
    const QString trimmed = QString::fromStdString(name).trimmed();
    if (trimmed.isEmpty())
        return false;
    // One copy serves both lookups, so a refresh on another thread cannot come between them.
    const std::unordered_set<std::string> names = getWindowsSystemFontNames(families);
    if (names.count(trimmed.toLower().toStdString()) > 0)
        return true;
    // The second try lets a name typed in full-width letters match an entry stored in plain ASCII.
    return names.count(foldFullWidth(trimmed).toLower().toStdString()) > 0;
}

bool isMissingFontAlreadyAvailable(const std::string& familyName, const std::string& postscriptName,
                                   const std::string& styleName, const HostServices& services)
{
    // Without any name there is nothing to look for, so the font does not count as missing.
    if (familyName.empty() && postscriptName.empty())
        return true;
    const bool plainStyle = styleName.empty() || styleName == "Regular";
    FontActivator& activator = services.activator();
    for (const FontNameMatch& match : services.database().findFontsByName(familyName, postscriptName, 10)) {
        // An inactive library copy does not help the application, but a later match may still be
        // active.
        if (!activator.isFontActive(match.filePath))
            continue;
        // A missing "Bold" is met by a match named "Bold" or by one without a style name; an empty
        // or "Regular" style accepts any active match. The comparison is case-sensitive.
        if (plainStyle || match.styleName.empty() || match.styleName == styleName)
            return true;
    }
    Platform::FontconfigFamilies& families = services.families();
    // The style plays no part here: a system family counts as available for "Bold" too. An empty
    // name is answered with false, so either name may be missing.
    if (isWindowsSystemFontName(familyName, families) || isWindowsSystemFontName(postscriptName, families))
        return true;
    const std::string lowerFamily = lowerAscii(familyName);
    // A family name alone does not tell which styles are active, so this answer counts only for a
    // plain style.
    if (!lowerFamily.empty() && activator.getActiveFamilyNames().count(lowerFamily) > 0
        && plainStyle)
        return true;
    // The session's faces as fontconfig lists them; the whole name is asked
    // for (no 31-character cut as with LOGFONT).
    const std::string name = familyName.empty() ? postscriptName : familyName;
    return !name.empty() && plainStyle && families.hasFamily(name);
}

}  // namespace Kernova::Connectors
