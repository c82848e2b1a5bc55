// The theme library: which files are listed and how, the file names saves
// and imports get, hostile files, and that nothing outside the user's theme
// folder is ever written or deleted.
#include "platform/DataPaths.h"
#include "settings/SettingsStore.h"
#include "settings/ThemeLibrary.h"
#include "tests/settings/SettingsTestSupport.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>

using namespace Kernova::Test;
using namespace Kernova::Settings;

namespace {

// Builds a minimal theme document around one variable colour, the canvas, on which the tests for
// dark, light and refused themes turn. A null name leaves the key out altogether, which is how the
// fallback to the file name is reached. An empty but non-null name would still be written, because
// the check is isNull and not isEmpty.
QByteArray themeJson(const QString& name, const QString& canvas = QStringLiteral("#101010"))
{
    QJsonObject colors{{"canvas", canvas},  {"surface", "#202020"}, {"border", "#303030"},
                       {"text", "#f0f0f0"}, {"textMuted", "#909090"}, {"accent", "#ff6b00"}};
    QJsonObject doc{{"colors", colors}};
    if (!name.isNull())
        doc.insert(QStringLiteral("name"), name);
    return QJsonDocument(doc).toJson();
}

// Creates the parent folder first, since QFile::open makes no directories, and replaces what the
// file held. An ASSERT in a void helper returns from the helper alone: the calling test is marked
// failed but runs on.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Every file below `dir` with its size and modification time.
QStringList snapshot(const QString& dir)
{
    // Two snapshots are compared as whole lists, so a file that was added, removed, resized or
    // touched in between makes them differ. Hidden and system files are included so that a
    // leftover temporary file shows up as well. A folder that does not exist gives an empty list.
    QStringList out;
    QDirIterator it(dir, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        out << it.filePath() + QLatin1Char(' ') + QString::number(it.fileInfo().size()) + QLatin1Char(' ')
                + QString::number(it.fileInfo().lastModified().toMSecsSinceEpoch());
    }
    // QDirIterator promises no order, so without sorting two snapshots of an unchanged folder
    // could differ.
    out.sort();
    return out;
}

// Points the three theme folders at separate paths under one fresh temporary root and passes them
// straight to the scanner, with no controller in between. SetUp only sets the paths; a folder
// comes into being when a test writes its first file there.
class ThemeFolderTest : public SettingsTest {
protected:
    void SetUp() override
    {
        SettingsTest::SetUp();
        const QString root = QString::fromStdString(makeTempDir("themes").string());
        m_folders.program = root + QStringLiteral("/app/themes");
        m_folders.sibling = root + QStringLiteral("/themes");
        m_folders.user = root + QStringLiteral("/user/Themes");
    }
    // Scans again on each call, so the result reflects the files present at that moment, in the
    // order in which the scanner lists them.
    QStringList names() const
    {
        QStringList out;
        for (const QVariant& v : scanThemeLibrary(m_folders))
            out << v.toMap().value(QStringLiteral("name")).toString();
        return out;
    }
    ThemeFolders m_folders;
};

// Eight files go in and five entries come out. The program folder comes first, then the sibling,
// then the user's folder. "  pinky " is the same name as "Pinky" once trimmed and compared without
// case, so it is dropped, and an empty canvas, missing colours or a canvas that is no colour drop
// a file too. My.Theme.json has no name and is listed as "My", the part before the first dot.
TEST_F(ThemeFolderTest, ListingOrderNamesAndFlags)
{
    writeFile(m_folders.program + "/pinky.json", themeJson("Pinky", "#ffffff"));
    writeFile(m_folders.program + "/zeta.json", themeJson("  pinky ", "#000000"));  // same name: skipped
    writeFile(m_folders.program + "/My.Theme.json", themeJson(QString(), "#000000"));
    writeFile(m_folders.program + "/noCanvas.json", themeJson("No Canvas", ""));
    writeFile(m_folders.program + "/noColors.json", R"({"name":"Bare"})");
    writeFile(m_folders.sibling + "/Ocean.json", themeJson("Ocean", "not a colour"));  // refused
    writeFile(m_folders.sibling + "/Sea.json", themeJson("Sea", "#fafafa"));
    // Says it is built in, but its base is no shipped identifier.
    QJsonObject fake = QJsonDocument::fromJson(themeJson("Fake", "#fefefe")).object();
    // The flag in the document alone must not make a user's theme built in; entry 4 below checks
    // that it stays an ordinary one.
    fake.insert(QStringLiteral("isBuiltIn"), true);
    writeFile(m_folders.user + "/fake.json", QJsonDocument(fake).toJson());
    // A user file named like a shipped one is never built in.
    writeFile(m_folders.user + "/cyberpunk.json", themeJson("Cyber Mine"));

    const QVariantList list = scanThemeLibrary(m_folders);
    EXPECT_EQ(names(), (QStringList{"My", "Pinky", "Sea", "Cyber Mine", "Fake"}));
    // The indexes follow the order just checked: 0 is My, 1 Pinky, 3 Cyber Mine and 4 Fake. If
    // that order changes, the flag checks below look at the wrong themes.
    const auto entry = [&](int i) { return list.at(i).toMap(); };
    EXPECT_TRUE(entry(0).value("isDark").toBool());
    EXPECT_FALSE(entry(0).value("isBuiltIn").toBool());
    EXPECT_TRUE(entry(1).value("isBuiltIn").toBool());
    EXPECT_FALSE(entry(1).value("isDark").toBool());
    EXPECT_EQ(entry(1).value("fileName").toString(), QStringLiteral("pinky.json"));
    // The document's "textMuted" colour is handed on under the shorter key "muted".
    EXPECT_EQ(entry(1).value("muted").toString(), QStringLiteral("#909090"));
    EXPECT_FALSE(entry(3).value("isBuiltIn").toBool());
    EXPECT_FALSE(entry(4).value("isBuiltIn").toBool());
}

// Each "themes/.." pair in the path cancels out, so both members name the app/themes folder in a
// roundabout spelling. The one file there must give one entry.
TEST_F(ThemeFolderTest, ASiblingThatIsTheProgramFolderIsScannedOnce)
{
    m_folders.sibling = m_folders.program + QStringLiteral("/../themes/../themes");
    m_folders.program = m_folders.sibling;
    writeFile(m_folders.program + "/a.json", themeJson("A"));
    EXPECT_EQ(names(), QStringList{"A"});
}

// Each character that is not allowed becomes one underscore, so "../../x" turns into six
// underscores and an x and can no longer climb out of a folder. Spaces inside a name stay, while
// accented letters count as not allowed: "Café/ü" loses three characters and becomes "Caf___". A
// name that is blank after trimming takes the fallback given as second argument.
TEST(ThemeFileBase, OnlySafeCharactersAndABoundedLength)
{
    EXPECT_EQ(themeFileBase(QStringLiteral("Dark Graphite (Imported)"), "x"), QStringLiteral("Dark Graphite _Imported_"));
    EXPECT_EQ(themeFileBase(QStringLiteral("../../x"), "x"), QStringLiteral("______x"));
    EXPECT_EQ(themeFileBase(QStringLiteral("  "), "Custom_Theme"), QStringLiteral("Custom_Theme"));
    EXPECT_EQ(themeFileBase(QString(QChar(0)) + QStringLiteral("a"), "x"), QStringLiteral("_a"));
    EXPECT_EQ(themeFileBase(QString(10000, QLatin1Char('n')), "x").size(), kThemeFileBaseLimit);
    EXPECT_EQ(themeFileBase(QStringLiteral("Café/ü"), "x"), QStringLiteral("Caf___"));
}

// The bytes are kept as a QByteArray, not as text, so that a NUL or a broken UTF-8 sequence
// reaches the importer unchanged. The label appears in failure messages.
struct HostileCase {
    const char* what;
    QByteArray bytes;
};

// Builds on the settings fixture, so each hostile file runs as a test of its own with its own
// set-up.
class HostileThemeFile : public SettingsTest, public ::testing::WithParamInterface<HostileCase> {};

// A refused file changes neither the stored theme nor any file, and is not
// listed.
TEST_P(HostileThemeFile, IsRefusedWithoutAnyChange)
{
    const QString dir = QString::fromStdString(makeTempDir("hostile").string());
    const QString path = dir + QStringLiteral("/hostile.json");
    writeFile(path, GetParam().bytes);
    const auto c = makeController(0);
    // Stores a custom theme first, so that there is something an import could wrongly overwrite.
    // The snapshot comes after this call and the toasts are cleared, which leaves the import as
    // the sole cause of any difference found below.
    c->saveThemePreference(QStringLiteral("custom"), QString::fromUtf8(themeJson("Mine")));
    const QString userDir = themeFolders().user;
    const QStringList before = snapshot(userDir);
    m_toasts.clear();
    EXPECT_TRUE(c->importAndSaveTheme(path).isEmpty()) << GetParam().what;
    EXPECT_EQ(snapshot(userDir), before) << GetParam().what;
    EXPECT_EQ(c->customThemeJson(), QString::fromUtf8(themeJson("Mine")));
    EXPECT_EQ(m_toasts, QStringList{QStringLiteral("Invalid theme JSON file format.")}) << GetParam().what;
    // The parser is also asked directly, which shows that the content itself is refused and not
    // merely the way the file was reached.
    EXPECT_FALSE(parseThemeDocument(GetParam().bytes).has_value()) << GetParam().what;
}

// Inserts a padding member right after the opening brace, at index 1. The result is still
// well-formed JSON with a complete theme, so size is the one reason left to refuse it. The padding
// alone is kThemeFileLimit bytes long, which puts the whole document above the limit.
QByteArray oversized()
{
    QByteArray b = themeJson("Big");
    b.insert(1, "\"pad\":\"" + QByteArray(kThemeFileLimit, 'x') + "\",");
    return b;
}

// The byte is swapped in after serialising, because QJsonDocument writes valid UTF-8 and would
// encode the accented letter properly. A lone 0xE9 followed by a quote is an incomplete UTF-8
// sequence.
QByteArray latin1Name()
{
    return themeJson(QStringLiteral("CafeX")).replace("CafeX", "Caf\xe9");
}

// Each case spoils one thing. The array wraps a valid theme, and the numeric name stands beside
// usable colours: a missing name is acceptable, one of the wrong type is not. The NUL case passes
// its length of 12 explicitly, since a QByteArray made from a plain literal would end at the NUL.
INSTANTIATE_TEST_SUITE_P(
    Files, HostileThemeFile,
    ::testing::Values(HostileCase{"oversized", oversized()},
                      HostileCase{"invalid UTF-8", latin1Name()},
                      HostileCase{"array", "[" + themeJson("A") + "]"},
                      HostileCase{"colors not an object", R"({"name":"A","colors":["#fff"]})"},
                      HostileCase{"canvas not a colour", themeJson("A", "banana")},
                      HostileCase{"name not a text", R"({"name":7,"colors":{"canvas":"#fff","surface":"#fff",)"
                                                     R"("text":"#000","accent":"#f00"}})"},
                      HostileCase{"NUL bytes", QByteArray("{\"colors\":\0}", 12)}));

// Runs imports and saves one after another against the same user folder, with the program and
// sibling folders recorded beforehand and compared at the end.
TEST_F(SettingsTest, ImportAndSaveWriteOnlyIntoTheUserFolder)
{
    const QString source = QString::fromStdString(makeTempDir("src").string());
    const ThemeFolders folders = themeFolders();
    const QStringList programBefore = snapshot(folders.program);
    const QStringList siblingBefore = snapshot(folders.sibling);
    const auto c = makeController(0);

    // "Dark Graphite" is a shipped name, so the import renames it to "Dark Graphite (Imported)".
    // The new name goes into the returned document, and the file name is made from it, with the
    // brackets turned into underscores.
    writeFile(source + "/x.json", themeJson("Dark Graphite"));
    const QString imported = c->importAndSaveTheme(source + "/x.json");
    EXPECT_EQ(QJsonDocument::fromJson(imported.toUtf8()).object().value("name").toString(),
              QStringLiteral("Dark Graphite (Imported)"));
    EXPECT_TRUE(QFile::exists(folders.user + "/Dark Graphite _Imported_.json"));

    // With no name in the document, the file name up to its first dot is used, giving My.json.
    // This call passes a file URL where the others pass a plain path; both forms must work.
    writeFile(source + "/My.Theme.json", themeJson(QString()));
    EXPECT_FALSE(c->importAndSaveTheme(QUrl::fromLocalFile(source + "/My.Theme.json").toString()).isEmpty());
    EXPECT_TRUE(QFile::exists(folders.user + "/My.json"));

    // The name comes from the document, which may hold path parts. They end up as underscores
    // within the user folder.
    writeFile(source + "/evil.json", themeJson("../../x"));
    EXPECT_FALSE(c->importAndSaveTheme(source + "/evil.json").isEmpty());
    EXPECT_TRUE(QFile::exists(folders.user + "/______x.json"));

    // A link planted under a theme's file name is not followed.
    const QString target = source + "/target.txt";
    writeFile(target, "keep");
    // "Linked" would be saved as Linked.json, exactly where the link sits. Writing through it
    // would replace the target's content, so the save must fail and "keep" must still be there.
    ASSERT_TRUE(QFile::link(target, folders.user + "/Linked.json"));
    EXPECT_FALSE(c->saveCurrentThemePreset(QStringLiteral("Linked"), QString::fromUtf8(themeJson("x"))));
    QFile kept(target);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("keep"));
    QFile::remove(folders.user + "/Linked.json");

    // A preset saved under a shipped name gets "(Custom)" where an import gets "(Imported)", and
    // the toast shows the final name, not the one asked for. A blank name or a document that is no
    // object is refused.
    m_toasts.clear();
    EXPECT_TRUE(c->saveCurrentThemePreset(QStringLiteral("Pinky"), QString::fromUtf8(themeJson("whatever"))));
    EXPECT_TRUE(QFile::exists(folders.user + "/Pinky _Custom_.json"));
    EXPECT_EQ(m_toasts, QStringList{QStringLiteral("Saved preset 'Pinky (Custom)' to library")});
    EXPECT_FALSE(c->saveCurrentThemePreset(QStringLiteral("  "), QString::fromUtf8(themeJson("a"))));
    EXPECT_FALSE(c->saveCurrentThemePreset(QStringLiteral("A"), QStringLiteral("[1]")));

    EXPECT_EQ(snapshot(folders.program), programBefore);
    EXPECT_EQ(snapshot(folders.sibling), siblingBefore);
    QStringList listed;
    for (const QVariant& v : c->availableThemes())
        listed << v.toMap().value("name").toString();
    EXPECT_TRUE(listed.contains("Dark Graphite (Imported)"));
    EXPECT_TRUE(listed.contains("Pinky (Custom)"));
}

// The user folder is set up with one real theme, one file in a subfolder and one link that leads
// outside, so that a path inside the folder is not by itself enough to permit deletion.
TEST_F(SettingsTest, DeleteTakesOnlyUserThemeFiles)
{
    const auto c = makeController(0);
    ASSERT_TRUE(c->saveCurrentThemePreset(QStringLiteral("Mine"), QString::fromUtf8(themeJson("Mine"))));
    const QString user = themeFolders().user;
    const QString outside = QString::fromStdString(makeTempDir("outside").string()) + "/keep.json";
    writeFile(outside, themeJson("Keep"));
    writeFile(user + "/sub/deep.json", themeJson("Deep"));
    const QString link = user + "/link.json";
    ASSERT_TRUE(QFile::link(outside, link));

    // The refused paths are a file elsewhere, a nested file, a link, a missing file reached
    // through "..", and a directory. The toasts are cleared on each pass, so each refusal must
    // produce exactly one failure message.
    for (const QString& refused : {outside, user + "/sub/deep.json", link, user + "/../Themes/missing.json",
                                   user + "/sub"}) {
        m_toasts.clear();
        EXPECT_FALSE(c->deleteCustomTheme(refused)) << refused.toStdString();
        EXPECT_EQ(m_toasts, QStringList{QStringLiteral("Failed to delete theme file.")});
    }
    EXPECT_TRUE(QFile::exists(outside));
    EXPECT_TRUE(QFile::exists(user + "/sub/deep.json"));

    // The spy starts after the refusals, so the single signal counted belongs to the successful
    // deletion, which is asked for by file URL.
    QSignalSpy listChanged(c.get(), &FontSettingsController::availableThemesChanged);
    m_toasts.clear();
    EXPECT_TRUE(c->deleteCustomTheme(QUrl::fromLocalFile(user + "/Mine.json").toString()));
    EXPECT_FALSE(QFile::exists(user + "/Mine.json"));
    EXPECT_EQ(listChanged.count(), 1);
    EXPECT_EQ(m_toasts, QStringList{QStringLiteral("Theme deleted from library")});
}

// The steps build on each other: each toggle starts from the mode and document the previous step
// left behind, so their order cannot be changed freely.
TEST_F(SettingsTest, PreferenceAndPairing)
{
    const auto c = makeController(0);
    QSignalSpy mode(c.get(), &FontSettingsController::themeModeChanged);
    QSignalSpy json(c.get(), &FontSettingsController::customThemeJsonChanged);
    c->setThemeMode(QStringLiteral("light"));
    EXPECT_EQ(mode.count(), 0);
    // Going to custom and back to light gives two changes of mode and two of the document. The
    // second call passes no document, and that clears both the current one and the stored one.
    c->saveThemePreference(QStringLiteral("custom"), QStringLiteral("{}"));
    c->saveThemePreference(QStringLiteral("light"));
    EXPECT_EQ(mode.count(), 2);
    EXPECT_EQ(json.count(), 2);
    EXPECT_TRUE(c->customThemeJson().isEmpty());
    EXPECT_TRUE(stored(keys::ThemeCustomJson).toString().isEmpty());

    // Dark active, light side "Light Minimalist" with a document: the preset wins.
    const QString lightDoc = QString::fromUtf8(themeJson("Light Minimalist", "#ffffff"));
    // A shipped name on the light side switches to the plain light mode and leaves the custom
    // document empty, even though a document was paired with it.
    c->setQuickLightTheme(QStringLiteral("Light Minimalist"), lightDoc);
    c->saveThemePreference(QStringLiteral("dark"));
    c->toggleQuickTheme();
    EXPECT_EQ(c->themeMode(), QStringLiteral("light"));
    EXPECT_TRUE(c->customThemeJson().isEmpty());
    // Light active, a dark custom pairing: its document is applied.
    const QString nightDoc = QString::fromUtf8(themeJson("Night", "#000000"));
    c->setQuickDarkTheme(QStringLiteral("Night"), nightDoc);
    // "Night" is no shipped name, so here the mode becomes custom and the paired document is used.
    // Its black canvas is what makes the next toggle treat it as the dark side.
    c->toggleQuickTheme();
    EXPECT_EQ(c->themeMode(), QStringLiteral("custom"));
    EXPECT_EQ(c->customThemeJson(), nightDoc);
    // A dark custom theme toggles back to the light side.
    c->toggleQuickTheme();
    EXPECT_EQ(c->themeMode(), QStringLiteral("light"));
}

// Scans the real themes folder, found relative to the fixtures path, with the other two folders
// left unset. Each shipped theme must be flagged as built in and have a reserved name, since saves
// and imports rely on the reserved names to avoid a clash.
TEST(ShippedThemes, AllSixAreListedAsBuiltIn)
{
    ThemeFolders folders;
    folders.program = qEnvironmentVariable("KERNOVA_FIXTURES") + QStringLiteral("/../../themes");
    const QVariantList list = scanThemeLibrary(folders);
    ASSERT_EQ(list.size(), 6);
    QStringList names;
    for (const QVariant& v : list) {
        EXPECT_TRUE(v.toMap().value("isBuiltIn").toBool());
        EXPECT_TRUE(isReservedThemeName(v.toMap().value("name").toString()));
        names << v.toMap().value("name").toString();
    }
    EXPECT_TRUE(names.contains("Light Minimalist"));
    EXPECT_TRUE(names.contains("Dark Graphite"));
}

}  // namespace

namespace {

// The views write only their own documents and files the user chose; a
// chosen file takes only a theme document.
TEST_F(SettingsTest, ExportWritesOnlyOwnDocumentsAndChosenThemeFiles)
{
    const auto c = makeController(0);
    const QString own = QString::fromStdString(Kernova::Platform::configDirectory().string())
        + QStringLiteral("/shortcuts_config.json");
    const QString elsewhere = QString::fromStdString(makeTempDir("export").string());
    const QString chosenJson = elsewhere + "/Ocean.json";
    const QString chosenScript = elsewhere + "/run.sh";
    // The picker stands in for the file dialog. Both paths are picked before anything is exported,
    // so the first choice must still hold after the second, and run.sh is refused later even
    // though it was picked.
    for (const QString& path : {chosenJson, chosenScript}) {
        c->setThemeExportPicker([path] { return path; });
        EXPECT_EQ(c->pickThemeExportPath(), path);
    }
    const QString theme = QStringLiteral(
        R"({"name": "Ocean", "colors": {"canvas": "#0b1020", "surface": "#111827", "text": "#f8fafc", "accent": "#38bdf8"}})");
    // The last member is the expected return value and also whether the file must exist
    // afterwards, so a refusal that still leaves a file behind fails.
    struct Case {
        const char* name;
        QString path;
        QString text;
        bool written;
    };
    // The application's own document takes any JSON object but no array, while a chosen file needs
    // a theme and a .json name. The last three paths were never picked and get valid theme text,
    // so the path alone decides.
    const Case cases[] = {
        {"own document, an object", own, QStringLiteral(R"({"sidebar": "Ctrl+B"})"), true},
        {"own document, an array", own, QStringLiteral("[1]"), false},
        {"chosen file, a theme", chosenJson, theme, true},
        {"chosen file, an object that is no theme", chosenJson, QStringLiteral(R"({"sidebar": "Ctrl+B"})"), false},
        {"chosen file, not JSON", chosenJson, QStringLiteral("#!/bin/sh"), false},
        {"chosen file without a .json name", chosenScript, theme, false},
        {"a file nobody chose", elsewhere + "/theme.json", theme, false},
        {"a dot file", elsewhere + "/.bashrc", theme, false},
        {"beside the own document", own + ".sh", theme, false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        // Removes what an earlier case wrote to the same path; otherwise a refused export would
        // find the file already there.
        QFile::remove(k.path);
        EXPECT_EQ(c->exportThemeToFile(k.path, k.text), k.written);
        EXPECT_EQ(QFile::exists(k.path), k.written);
        if (k.written) {
            QFile f(k.path);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_EQ(QString::fromUtf8(f.readAll()), k.text);
        }
    }
    // The own document lies in the configuration folder and not in the temporary one, so it is
    // taken away again here.
    QFile::remove(own);
}

}  // namespace
