/*
 * Pins down which file path and which preview text the details code chooses for a catalogue row.
 * The tests hand plain row values, a mask of allowed steps and a resolver callback to free
 * functions and compare the returned string. A one-byte file in a fresh temporary directory is
 * enough for a path to count as present, so nothing here parses a font.
 */
#include "catalog/details/DetailFiles.h"
#include "tests/support/TestEnvironment.h"

#include <QFile>
#include <QUrl>

#include <gtest/gtest.h>

using namespace Kernova;
using namespace Kernova::Test;

namespace {

// The members are initialised in declaration order, and make() reads dir, so dir has to stay
// first. `missing` is only a path; no file is written for it.
struct Files {
    QString dir = QString::fromStdString(makeTempDir("rows").string());
    QString custom = make("custom.ttf");
    QString local = make("local.ttf");
    QString own = make("own.ttf");
    QString cached = make("Family-Bold.ttf");
    QString missing = dir + "/missing.ttf";

    // The QFile closes when it goes out of scope, so the file is complete by the time the caller
    // has its path.
    QString make(const char* name) const
    {
        QFile f(dir + "/" + name);
        f.open(QIODevice::WriteOnly);
        f.write("x");
        return f.fileName();
    }
    // The Google cache knows the family's file by name only.
    LocalFontResolver resolver() const
    {
        // The lambda holds `this`, so the Files object must outlive the resolver. The names are
        // tested before the path: Family Bold gives the cached file even when the path exists.
        return [this](const QString& path, const QString&, const QString& family, const QString& style) {
            if (family == "Family" && style == "Bold")
                return cached;
            return QFile::exists(path) ? path : QString();
        };
    }
};

TEST(DetailFiles, EachMethodTriesItsOwnStepsInOrder)
{
    Files f;
    const struct {
        const char* name;
        QString custom, local, filePath;
        unsigned steps;
        bool withNames;
        QString expected;
    } cases[] = {
        {"custom path first", f.custom, f.local, f.own, CustomPath | LocalPath | Resolver | RowPath, false, f.custom},
        {"missing custom path falls through", f.missing, f.local, f.own, CustomPath | LocalPath | Resolver | RowPath, false, f.local},
        {"custom path ignored without its step", f.custom, "", f.own, LocalPath | Resolver, false, f.own},
        {"resolver with names finds the cache", "", "", "https://fonts/x.ttf", LocalPath | Resolver, true, f.cached},
        {"resolver without names does not", "", "", "https://fonts/x.ttf", Resolver, false, ""},
        {"web address is never a local file", "", "", "https://fonts/x.ttf", RowPath, false, ""},
        {"row path last", "", f.missing, f.own, LocalPath | RowPath, false, f.own},
    };
    for (const auto& c : cases) {
        // The row takes its own path before the local path, the reverse of the order in the case
        // table.
        DetailRowFiles row{"Family", "Bold", c.filePath, c.local, "", true, "latin"};
        EXPECT_EQ(resolveDetailFile(row, c.custom, c.steps, c.withNames, f.resolver()), c.expected) << c.name;
    }
}

TEST(DetailFiles, GlyphListsOpenFileUrlsButNeverWebAddresses)
{
    Files f;
    DetailRowFiles row{"Family", "Bold", f.own, "", "", false, "latin"};
    EXPECT_EQ(resolveGlyphFile(&row, QUrl::fromLocalFile(f.custom).toString(), {}), f.custom);
    EXPECT_EQ(resolveGlyphFile(&row, "https://example.com/custom.ttf", {}), f.own);
    // A null row is allowed; with no row to fall back on, a path that does not exist gives an
    // empty string.
    EXPECT_EQ(resolveGlyphFile(nullptr, f.missing, {}), "");
    DetailRowFiles google{"Family", "Bold", "https://fonts/x.ttf", "", "", true, "latin"};
    EXPECT_EQ(resolveGlyphFile(&google, "", f.resolver()), f.cached);

    DetailRowFiles emoji{"Segoe UI Emoji", "", "", "", "", false, "latin"};
    // Either the row's family name or the file path is enough for a positive verdict, and the row
    // may be null.
    EXPECT_TRUE(glyphEmojiVerdict(&emoji, ""));
    EXPECT_TRUE(glyphEmojiVerdict(nullptr, "/fonts/NotoColorEmoji.ttf"));
    EXPECT_FALSE(glyphEmojiVerdict(&row, f.own));
}

TEST(DetailFiles, PreviewTextPrefersFittingSamples)
{
    const QString arrows = QString::fromUtf8("\u2190\u2192");
    const QString stars = QString::fromUtf8("\u2605\u2606");
    const struct {
        const char* name;
        QString family, script, sample;
        bool native, custom;
        QString expected;
    } cases[] = {
        {"symbol sample with arrows", "Sym", "symbol", arrows, false, false, "catalogue"},
        {"symbol sample without arrows", "Sym", "symbol", stars, false, false, stars},
        {"native script when enabled", "Noto Sans Thai", "thai", "native", true, false, "native"},
        {"not over a custom text", "Noto Sans Thai", "thai", "native", true, true, "catalogue"},
        {"latin never", "Latin", "latin", "native", true, false, "catalogue"},
        {"znamenny sample kept", "Znamenny Neume", "", "own", false, false, "own"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(detailPreviewText(c.family, c.script, c.sample, c.native, c.custom, "catalogue"), c.expected) << c.name;
    const QString fixed = detailPreviewText("Other", "znamenny", "", false, false, "catalogue");
    EXPECT_EQ(fixed.split("  ").size(), 8);
    // U+1CF50 lies outside the basic plane and takes two QChars (D833 DF50), so the comparison
    // needs whole code points.
    EXPECT_EQ(fixed.toUcs4().first(), 0x1CF50u);
}

}  // namespace
