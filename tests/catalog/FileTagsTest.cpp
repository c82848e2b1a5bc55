// The tags of font files on their own: keys are the files' normalised
// paths; a row's files are its own and its styles'; a file left without
// tags is forgotten.
#include "catalog/organisation/FileTags.h"

#include <gtest/gtest.h>

namespace {

// A style path left empty makes a style without a file; a path repeated from the row's own makes
// the same file appear twice in the row.
FontItem taggedRow(const QString& own, const QStringList& styleFiles)
{
    FontItem row;
    row.family = QStringLiteral("Fam");
    row.filePath = own;
    for (const QString& f : styleFiles) {
        FontStyleItem s;
        s.filePath = f;
        row.styles.append(s);
    }
    return row;
}

// Sorting makes the comparison with a literal list depend on which keys exist, not on how the map
// hands them out.
QStringList sortedKeys(const QMap<QString, QStringList>& map)
{
    QStringList keys = map.keys();
    keys.sort();
    return keys;
}

TEST(FileTags, RowsGainAndLoseTagsOnEveryFile)
{
    FileTags tags;
    // The first path carries a "/./" and a trailing blank; both must go, so that it is stored as
    // /f/A.ttf and found again through /f/../f/A.ttf.
    tags.replace({{QStringLiteral("/f/./A.ttf "), {QStringLiteral("t1")}},
                  {QStringLiteral("/f/B.ttf"), {QStringLiteral("t1"), QStringLiteral("t2")}}});
    EXPECT_EQ(sortedKeys(tags.byKey()), (QStringList{"/f/A.ttf", "/f/B.ttf"})) << "keys are normalised";
    EXPECT_EQ(tags.tagsOf(QStringLiteral("/f/../f/A.ttf")), QStringList{"t1"});

    // The row names A twice, C once and one style with no file. C has no tags yet, so its entry
    // has to appear and vanish through the steps alone.
    const FontItem row = taggedRow(QStringLiteral("/f/A.ttf"), {QStringLiteral("/f/A.ttf"), QStringLiteral("/f/C.ttf"),
                                                                QString()});
    struct Step {
        const char* name;
        bool assign;  // else remove
        QString tag;
        size_t keys;  // keys handed to the database
        QStringList aTags;
        QStringList cTags;
    };
    // The steps share one FileTags, so their order matters. A goes from t1 to t1 and t2 and back
    // to t1, while C goes from nothing to t2 and back to nothing. Three keys come back each time,
    // even from a step that changes no tag.
    const Step steps[] = {
        {"t2 onto the row: once on each file", true, "t2", 3, {"t1", "t2"}, {"t2"}},
        {"again: nothing doubles", true, "t2", 3, {"t1", "t2"}, {"t2"}},
        {"t2 off: C is left with none and forgotten", false, "t2", 3, {"t1"}, {}},
        {"a tag the row does not have", false, "t9", 3, {"t1"}, {}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        const std::vector<std::string> keys = s.assign ? tags.assignToRow(row, s.tag) : tags.removeFromRow(row, s.tag);
        EXPECT_EQ(keys.size(), s.keys);
        EXPECT_EQ(tags.tagsOf(QStringLiteral("/f/A.ttf")), s.aTags);
        EXPECT_EQ(tags.tagsOf(QStringLiteral("/f/C.ttf")), s.cTags);
        EXPECT_EQ(tags.byKey().contains(QStringLiteral("/f/C.ttf")), !s.cTags.isEmpty());
    }
    EXPECT_EQ(tags.tagsOfRow(row), (QSet<QString>{"t1"}));

    EXPECT_EQ(tags.keysByTag().value(QStringLiteral("t1")), (QSet<QString>{"/f/A.ttf", "/f/B.ttf"}));
    // B still holds t1 and t2, since no step touched it, but only t1 is given a name here, so B's
    // list is just Display.
    const auto names = tags.namesByKey({{QStringLiteral("t1"), QStringLiteral("Display")}});
    EXPECT_EQ(names.value(QStringLiteral("/f/B.ttf")), QStringList{"Display"}) << "a tag without a name is left out";

    // A held nothing but t1 and disappears; B survives on t2. With t2 unnamed in the map passed
    // below, no file has a name to show.
    tags.dropTag(QStringLiteral("t1"));
    EXPECT_EQ(sortedKeys(tags.byKey()), QStringList{"/f/B.ttf"}) << "files left without tags are forgotten";
    EXPECT_EQ(tags.tagsOf(QStringLiteral("/f/B.ttf")), QStringList{"t2"});
    EXPECT_TRUE(tags.namesByKey({{QStringLiteral("t1"), QStringLiteral("Display")}}).isEmpty());
}

}  // namespace
