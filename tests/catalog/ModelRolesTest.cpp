// Roles and row data of the catalogue model.
#include "fontfile/SampleTexts.h"
#include "tests/catalog/CatalogTestSupport.h"

namespace {

using Access = FontCatalogModelTestAccess;
using Kernova::Test::CatalogTest;
using Kernova::Test::familyKeys;
using Kernova::Test::stubRows;

// Pins the numbers and names that the model publishes for its roles. The sizes fit together: 257
// to 302 is 46 numbers, and the two checks at the end find nothing on either side of that range.
TEST_F(CatalogTest, RoleNamesAndNumbers)
{
    auto model = makeModel();
    const QHash<int, QByteArray> roles = model->roleNames();
    EXPECT_EQ(roles.size(), 46);
    // The numbers are literals and not the model's enum values, so a role inserted in the middle
    // of the enum fails here even if its name moves along with it.
    const std::vector<std::pair<int, const char*>> expected = {
        {257, "fontId"},        {258, "family"},        {264, "previewText"},   {266, "fileUrl"},
        {276, "styles"},        {282, "classification"}, {283, "classificationName"}, {290, "isSystem"},
        {294, "lastUsedText"},  {300, "timedExpiresAt"}, {301, "isTimed"}, {302, "licenseCategory"},
    };
    // QHash::value() gives an empty QByteArray for a role that is not there, so a missing role
    // fails as a wrong name, with its number in the message.
    for (const auto& [number, name] : expected)
        EXPECT_EQ(roles.value(number), QByteArray(name)) << number;
    // 256 is Qt::UserRole itself; the first role of the model is one above it.
    EXPECT_FALSE(roles.contains(256));
    EXPECT_FALSE(roles.contains(303));
}

// Puts five hand-built rows straight into the model and reads single roles from them, so each
// expected value follows from the few fields set here and from the defaults.
TEST_F(CatalogTest, RowDataFromRowFields)
{
    auto model = makeModel();
    FontItem plain;  // every default
    plain.family = QStringLiteral("Plain");
    // One row serves two groups of cases: activation plus expiry for the timed role, and the
    // Google flag plus a remote path for origin, download state and file URL.
    FontItem timed;
    timed.family = QStringLiteral("Timed");
    timed.isActivated = true;
    timed.timedExpiresAt = 99;
    timed.isGoogle = true;
    // Both fields get the same address. A Google row whose file path is still a remote address
    // must read as not downloaded, while the plain row reads as downloaded without any path.
    timed.remoteUrl = timed.filePath = QStringLiteral("https://fonts.example/t.ttf");
    // Has the same expiry as the row before but is not activated, which shows that an expiry alone
    // does not make a row timed.
    FontItem expiryOnly;
    expiryOnly.family = QStringLiteral("Idle");
    expiryOnly.timedExpiresAt = 99;
    // The licence class of the row's own file, else of a style that has one.
    const auto style = [](const char* path, const char* licence) {
        FontStyleItem s;
        s.filePath = QString::fromLatin1(path);
        s.licenseCategory = QString::fromLatin1(licence);
        return s;
    };
    FontItem licensed;
    licensed.family = QStringLiteral("Licensed");
    licensed.filePath = QStringLiteral("/f/own.ttf");
    // The row's own file stands second on purpose. Code that simply took the first style would
    // answer "personal" and fail the case for row 3.
    licensed.styles = {style("/f/other.ttf", "personal"), style("/f/own.ttf", "opensource")};
    // The copy keeps the file path /f/own.ttf. Its matching style now has an empty class, so the
    // answer has to come from /f/other.ttf.
    FontItem ownUnknown = licensed;
    ownUnknown.family = QStringLiteral("Own Unknown");
    ownUnknown.styles = {style("/f/own.ttf", ""), style("/f/other.ttf", "personal")};
    // The order here gives the row numbers used in the cases: plain is 0, timed 1, expiryOnly 2,
    // licensed 3 and ownUnknown 4.
    Access::setRows(*model, {plain, timed, expiryOnly, licensed, ownUnknown});

    struct Case {
        const char* name;
        int row;
        int role;
        QVariant value;
    };
    // A number outside the role table gives an invalid QVariant, while a known role without a
    // value gives a valid variant that holds an empty string. Views can tell the two apart, so the
    // cases keep them separate.
    const std::vector<Case> cases = {
        {"unclassified reads -1", 0, FontCatalogModel::ClassificationRole, -1},
        {"local row is downloaded", 0, FontCatalogModel::IsDownloadedRole, true},
        {"local origin", 0, FontCatalogModel::SourceOriginRole, QStringLiteral("LOCAL")},
        {"active with expiry is timed", 1, FontCatalogModel::IsTimedRole, true},
        {"inactive with expiry is not timed", 2, FontCatalogModel::IsTimedRole, false},
        {"Google row without a copy", 1, FontCatalogModel::IsDownloadedRole, false},
        {"Google origin", 1, FontCatalogModel::SourceOriginRole, QStringLiteral("GOOGLE")},
        {"remote file URL", 1, FontCatalogModel::FileUrlRole, QUrl(QStringLiteral("https://fonts.example/t.ttf"))},
        {"role below the table", 0, 256, QVariant()},
        {"role above the table", 0, 303, QVariant()},
        {"a stub has no licence class", 0, FontCatalogModel::LicenseCategoryRole, QString()},
        {"the class of the row's own file", 3, FontCatalogModel::LicenseCategoryRole, QStringLiteral("opensource")},
        {"else the class another style has", 4, FontCatalogModel::LicenseCategoryRole, QStringLiteral("personal")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(read(*model, c.row, c.role), c.value) << c.name;
    // With five rows, -1 and 5 are the nearest positions outside the valid range of 0 to 4.
    EXPECT_FALSE(model->data(model->index(-1), FontCatalogModel::FamilyRole).isValid());
    EXPECT_FALSE(model->data(model->index(5), FontCatalogModel::FamilyRole).isValid());
}

// Follows one preview text through its sources: the custom text, the icon sample that replaces a
// pangram, the sample of the filtered script and the default sentence.
TEST_F(CatalogTest, PreviewTextSkipsPangramsForSymbolFamilies)
{
    auto model = makeModel();
    FontItem text;
    text.family = QStringLiteral("Text Sans");
    FontItem icons;
    icons.family = QStringLiteral("Material Icons");
    // The category does not mark the row as a symbol family, so the icon sample below must appear
    // in spite of it.
    icons.category = QStringLiteral("Monospace");
    Access::setRows(*model, {text, icons});
    // Only the start of the well-known sentence, in mixed case, so a pangram has to be recognised
    // without an exact match. The text family still shows it just as typed.
    model->setCustomPreviewText(QStringLiteral("the QUICK brown fox jumps"));
    EXPECT_EQ(read(*model, 0, FontCatalogModel::PreviewTextRole).toString(), QStringLiteral("the QUICK brown fox jumps"));
    const QString iconText = read(*model, 1, FontCatalogModel::PreviewTextRole).toString();
    // The size counts UTF-16 units. U+E88A, checked next, is in the Private Use Area and takes one
    // unit.
    EXPECT_EQ(iconText.size(), 23);
    EXPECT_EQ(iconText.at(0), QChar(0xE88A));
    // A custom text that is no pangram is shown by symbol families too.
    model->setCustomPreviewText(QStringLiteral("Hello"));
    EXPECT_EQ(read(*model, 1, FontCatalogModel::PreviewTextRole).toString(), QStringLiteral("Hello"));

    // Without a custom text a script filter shows its own sample.
    model->setCustomPreviewText(QString());
    // The spaces and the capital letter must not matter: the result has to equal the sample looked
    // up under "arabic".
    model->applyAdvancedFilters({}, {}, QStringLiteral(" Arabic "), 0, {}, false, false, false, false);
    const QString arabic = QString::fromStdString(Kernova::sampleTextForScript("arabic"));
    EXPECT_EQ(read(*model, 0, FontCatalogModel::PreviewTextRole).toString(), arabic);
    // Guards the check before it. If the lookup returned the default sentence, that check could
    // pass with the script filter ignored.
    EXPECT_NE(arabic, QStringLiteral("Sphinx of black quartz, judge my vow."));
    // "All Scripts" has to act as no script filter, which brings the default sentence back.
    model->applyAdvancedFilters({}, {}, QStringLiteral("All Scripts"), 0, {}, false, false, false, false);
    EXPECT_EQ(read(*model, 0, FontCatalogModel::PreviewTextRole).toString(),
              QStringLiteral("Sphinx of black quartz, judge my vow."));
}

// Reading a detail of a stub row asks for the details of the rows around it. The cases pin how far
// that window reaches, where it is cut and into how many tasks it is split.
TEST_F(CatalogTest, ReadingAStubSchedulesItsWindow)
{
    auto model = makeModel();
    Access::setRows(*model, stubRows(200));

    struct Case {
        const char* name;
        int row;
        int role;
        QSet<QString> scheduled;
        size_t parts;  // at most 20 families a part
    };
    // Row 100 gives 85 to 145, both ends included: 61 families, so three parts of 20 and a fourth
    // with one. Row 5 would start at -10 and is cut to 0 to 50, which is 51 families in three
    // parts. Row 190 stops at the last row, 199, which leaves 25 families in two parts. Role 302
    // is licenseCategory in the role table and opens the same window as the format.
    const std::vector<Case> cases = {
        {"family schedules nothing", 100, FontCatalogModel::FamilyRole, {}, 0},
        {"fontId schedules nothing", 100, FontCatalogModel::FontIdRole, {}, 0},
        {"format schedules r-15..r+45", 100, FontCatalogModel::FormatRole, familyKeys(85, 145), 4},
        {"clamped at the start", 5, FontCatalogModel::FormatRole, familyKeys(0, 50), 3},
        {"clamped at the end", 190, FontCatalogModel::StylesRole, familyKeys(175, 199), 2},
        {"an unknown role still schedules", 100, 302, familyKeys(85, 145), 4},
        {"row out of range", 200, FontCatalogModel::FormatRole, {}, 0},
    };
    for (const auto& c : cases) {
        // The task list belongs to the fixture and outlives the loop step, so without clearing it
        // the tasks of earlier cases would be counted again.
        tasks.clear();
        // A new model for each case, since families still pending from an earlier read would mix
        // into the set compared below.
        auto fresh = makeModel();
        Access::setRows(*fresh, stubRows(200));
        read(*fresh, c.row, c.role);
        EXPECT_EQ(Access::pending(*fresh), c.scheduled) << c.name;
        EXPECT_EQ(tasks.size(), c.parts) << c.name;
    }
}

// Reads the same default row before and after the switch of filter mode. The first read shows that
// it is inactive by itself, and the test sets no field in between.
TEST_F(CatalogTest, SystemFontsViewReportsEveryRowActiveAndSystem)
{
    auto model = makeModel();
    FontItem row;
    row.family = QStringLiteral("Any");
    Access::setRows(*model, {row});
    EXPECT_FALSE(read(*model, 0, FontCatalogModel::IsActivatedRole).toBool());
    model->setFilterMode(9);
    EXPECT_TRUE(read(*model, 0, FontCatalogModel::IsActivatedRole).toBool());
    EXPECT_TRUE(read(*model, 0, FontCatalogModel::IsSystemRole).toBool());
}

}  // namespace
