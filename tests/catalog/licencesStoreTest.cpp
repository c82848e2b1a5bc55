// Notes and licence records of font families: both keys, the file on disk,
// a corrupt file kept aside, the tier guess, the card texts and which links
// may be opened.
#include "catalog/organisation/FontLicenseStore.h"
#include "tests/support/TestEnvironment.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

// Gives each test a store that works on a file in a temporary folder. The store is a member, built
// before SetUp runs, so SetUp must point it at that file before a test saves anything.
class LicenceStore : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = Kernova::Test::makeTempDir("licences");
        file = dir / "font_licenses.json";
        store.setDocumentPath(QString::fromStdString(file.string()));
    }
    // Reads the file directly, without going through the store, so a test sees what was really
    // written. A missing file, broken JSON and a document that is not an object all give an empty
    // object.
    QJsonObject onDisk() const
    {
        QFile f(QString::fromStdString(file.string()));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(f.readAll()).object();
    }
    fs::path dir;
    fs::path file;
    FontLicenseStore store;
};

TEST_F(LicenceStore, ANoteIsStoredUnderBothKeysAndDeletedFromBoth)
{
    QSignalSpy updated(&store, &FontLicenseStore::licenseUpdated);
    // The name has spaces and a capital and the path has capitals: both keys are expected trimmed
    // and in lower case, and the note itself trimmed.
    EXPECT_TRUE(store.saveNotes(" Inter ", "/Fonts/Inter.ttf", "  two seats  "));
    ASSERT_EQ(updated.count(), 1);
    EXPECT_EQ(updated[0][0].toString(), "inter");
    EXPECT_EQ(store.getNotes("Inter", ""), "two seats");
    EXPECT_EQ(store.getNotes("", "/fonts/inter.ttf"), "two seats");

    const QJsonObject saved = onDisk();
    // QJsonObject returns its keys sorted, so the path comes first, as a slash sorts before
    // letters. The field names below are in order for the same reason.
    EXPECT_EQ(saved.keys(), (QStringList{"/fonts/inter.ttf", "inter"}));
    const QJsonObject record = saved.value("inter").toObject();
    EXPECT_EQ(record.keys(), (QStringList{"clientName", "customBadge", "invoiceNo", "licenseUrl", "notes", "tier",
                                          "updatedAt", "vendor"}));
    EXPECT_GT(record.value("updatedAt").toDouble(), 0);

    QSignalSpy deleted(&store, &FontLicenseStore::licenseDeleted);
    EXPECT_TRUE(store.deleteRecord("Inter", "/fonts/Inter.ttf"));
    // One deletion gives one signal, although two keys leave the file.
    EXPECT_EQ(deleted.count(), 1);
    EXPECT_TRUE(onDisk().isEmpty());
    EXPECT_TRUE(store.getRecord("Inter", "/fonts/Inter.ttf").isNull());

    // Neither key: nothing is stored and nothing changes.
    const int revision = store.changeRevision();
    EXPECT_FALSE(store.saveNotes("  ", "", "x"));
    EXPECT_FALSE(store.saveRecord("", " ", {{"tier", "Desktop"}}));
    EXPECT_FALSE(store.deleteRecord("", ""));
    EXPECT_EQ(store.changeRevision(), revision);
}

TEST_F(LicenceStore, RecordsAreFoundByEitherKeyAndKeepTheirOtherFields)
{
    // The key has spaces and capitals, and the vendor is a number instead of text. The stream is a
    // temporary, closed at the end of the statement, so the content is on disk before the reload.
    std::ofstream(file) << R"({" /Fonts/A.otf ": {"tier": "Webfont", "notes": "n", "vendor": 7}})";
    store.reloadFromDisk();
    // The name "Alpha" is not in the file yet, so the record can be found only by its path.
    const QVariantMap found = store.getRecord("Alpha", "/FONTS/a.otf").toMap();
    EXPECT_EQ(found.value("tier").toString(), "Webfont");
    EXPECT_EQ(found.value("vendor").toString(), "") << "a field of the wrong type reads as empty";
    EXPECT_EQ(found.value("notes").toString(), "n") << "a key written in another form is found";
    EXPECT_TRUE(store.hasCustomLicense("Alpha", "/fonts/a.otf"));

    EXPECT_TRUE(store.saveRecord("Alpha", "/fonts/a.otf",
                                 {{"tier", "Corporate"}, {"vendor", "  Foundry  "}, {"clientName", "Acme"}}));
    // Clearing the notes must empty that one field: the tier and vendor saved just before are
    // checked next, this time through the name alone.
    EXPECT_TRUE(store.clearNotes("Alpha", "/fonts/a.otf"));
    const QVariantMap after = store.getRecord("alpha", "").toMap();
    EXPECT_EQ(after.value("notes").toString(), "");
    EXPECT_EQ(after.value("tier").toString(), "Corporate");
    EXPECT_EQ(after.value("vendor").toString(), "Foundry");
    EXPECT_EQ(store.badgeText("Alpha", ""), "Corporate");
    EXPECT_EQ(store.badgeTooltip("Alpha", ""),
              "Corporate License\nClient / Project: Acme\nVendor: Foundry\n(Click badge to edit license & notes)");

    // Of 75 characters the tooltip shows the first 67 and three dots, 70 in all.
    store.saveNotes("Alpha", "", QString(75, 'x'));
    EXPECT_EQ(store.notesTooltip("Alpha", ""), "Notes: \"" + QString(67, 'x') + "...\"");
    EXPECT_EQ(store.notesTooltip("Nobody", ""), "");
}

TEST_F(LicenceStore, AnUnreadableFileIsKeptAsideNotOverwritten)
{
    // The closing braces are missing, so the text is not valid JSON although the note in it can
    // still be read by eye.
    const std::string broken = "{\"inter\": {\"notes\": \"keep me\"";
    std::ofstream(file) << broken;
    // A second store is needed because the fixture's own was given this path before the broken
    // file existed.
    FontLicenseStore fresh;
    fresh.setDocumentPath(QString::fromStdString(file.string()));
    EXPECT_EQ(fresh.getNotes("Inter", ""), "");
    EXPECT_TRUE(fresh.isInitialized());

    std::vector<fs::path> aside;
    // rfind with position 0 tests whether the name starts with the prefix; what follows the dash
    // is left open.
    for (const auto& entry : fs::directory_iterator(dir))
        if (entry.path().filename().string().rfind("font_licenses.json.broken-", 0) == 0)
            aside.push_back(entry.path());
    // Must stop the test on failure, since aside[0] is used from here on.
    ASSERT_EQ(aside.size(), 1u);
    std::ifstream in(aside[0]);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), broken);

    // The next save starts a fresh document beside the kept one.
    EXPECT_TRUE(fresh.saveNotes("Inter", "", "new"));
    EXPECT_EQ(onDisk().value("inter").toObject().value("notes").toString(), "new");
    EXPECT_TRUE(fs::exists(aside[0]));

    // A JSON document that is not an object is no document either.
    std::ofstream(file, std::ios::trunc) << "[1, 2]";
    fresh.reloadFromDisk();
    EXPECT_EQ(fresh.getNotes("Inter", ""), "new") << "what was in memory stays";
    EXPECT_FALSE(fs::exists(file));
}

// QJsonDocument's own indented output uses four spaces a level, so these checks would fail if the
// file were written that way.
TEST_F(LicenceStore, TheFileIsIndentedByTwo)
{
    store.saveNotes("Inter", "", "x");
    QFile f(QString::fromStdString(file.string()));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = f.readAll().split('\n');
    ASSERT_GE(lines.size(), 3);
    EXPECT_TRUE(lines[1].startsWith("  \"inter\"")) << lines[1].toStdString();
    EXPECT_TRUE(lines[2].startsWith("    \"")) << lines[2].toStdString();
}

// Checks the order of the decision: a known stored class wins, and the licence text counts only
// when no class is stored.
TEST(LicenceTierGuess, StoredClassDecidesElseTheLicenceText)
{
    struct Case {
        const char* name;
        const char* storedClass;
        const char* text;
        const char* tier;
    };
    // "commercial" with an OFL text gives "Desktop", since the text is not consulted. "unknown"
    // and an empty text fall back to "Desktop" too.
    const Case cases[] = {
        {"stored open source", "opensource", "", "Open Source"},
        {"stored personal", "personal", "", "Personal"},
        {"stored commercial beats open words", "commercial", "SIL Open Font License", "Desktop"},
        {"stored unknown", "unknown", "", "Desktop"},
        {"no class, OFL text", "", "This Font Software is licensed under the SIL Open Font License, Version 1.1.",
         "Open Source"},
        {"no class, GUST text", "", "This work is released under the GUST Font License", "Open Source"},
        {"no class, personal text", "", "Free for personal use only", "Personal"},
        // Words inside other words once counted: "Basil" is not SIL, nor a demo.
        {"no class, a name holding sil", "", "Basil Type, all rights reserved", "Desktop"},
        {"no class, no text", "", "", "Desktop"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LicenceDocument::guessTier(c.storedClass, c.text), c.tier) << c.name;
}

// Checks the address built from what the user typed and whether it may be opened.
TEST(LicenceLinks, OnlyWebAndMailAddressesAreOpened)
{
    struct Case {
        const char* text;
        const char* url;
        bool allowed;
    };
    const Case cases[] = {
        {"fonts.example.com", "https://fonts.example.com", true},
        {"https://foundry.example/eula.pdf", "https://foundry.example/eula.pdf", true},
        {"HTTP://foundry.example", "HTTP://foundry.example", true},
        {"mailto:licensing@foundry.example", "mailto:licensing@foundry.example", true},
        {"fonts.example.com/eula.pdf", "file:///fonts.example.com/eula.pdf", false},
        {"C:\\Licences\\eula.pdf", "file:///C:/Licences/eula.pdf", false},
        {"file:///etc/passwd", "file:///etc/passwd", false},
        {"javascript://alert(1)", "javascript://alert(1)", false},
        {"steam://run/1", "steam://run/1", false},
        {"", "", false},
    };
    for (const Case& c : cases) {
        const LicenceDocument::Link link = LicenceDocument::licenceLink(c.text);
        EXPECT_EQ(link.url, c.url) << c.text;
        EXPECT_EQ(link.allowed, c.allowed) << c.text;
        // A refused link must carry a reason. Empty text is the exception: it is not allowed, yet
        // it gives no message, as there is nothing to refuse.
        EXPECT_EQ(link.refusal.isEmpty(), c.allowed || QString(c.text).isEmpty()) << c.text;
    }
}

}  // namespace
