// The file and view-setting actions of the views: the grid's column count,
// showing a file in the file manager (and the folder when the desktop has no
// file manager service), the line height of a text document and the
// native-script setting.
#include "tests/catalog/viewsTestSupport.h"

#include "catalog/views/DesktopActions.h"
#include "platform/FileManagerReveal.h"
#include "platform/FileTrash.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickTextDocument>
#include <QSettings>
#include <QTextBlock>
#include <QTextDocument>

#include <gtest/gtest.h>

using namespace Kernova::Test;

namespace {

class ViewsShellTest : public ViewsTest {};

// Files go to the Trash a test set, else to the desktop's; the file manager
// is the one set, else the desktop's, made once.
TEST(DesktopActions, TheDesktopsOwnStandsInForWhatIsNotSet)
{
    using Trash = bool (*)(const QString&, std::string&);
    // Each case applies set to a new DesktopActions; desktopsTrash tells whether fileTrash() must
    // then hand out the platform's own moveFileToTrash.
    struct Case {
        const char* name;
        std::function<void(DesktopActions&)> set;
        bool desktopsTrash;
    };
    const Case cases[] = {
        {"nothing set", [](DesktopActions&) {}, true},
        {"a test's own", [](DesktopActions& d) { d.setFileTrash([](const QString&, std::string&) { return true; }); },
         false},
        {"a test's own, then none", [](DesktopActions& d) {
             d.setFileTrash([](const QString&, std::string&) { return true; });
             // An empty function takes the earlier one away again, so the desktop's trash must
             // come back rather than a function that cannot be called.
             d.setFileTrash({});
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DesktopActions desktop;
        c.set(desktop);
        const DesktopActions::FileTrashFunction trash = desktop.fileTrash();
        ASSERT_TRUE(trash);
        // target() gives null unless the stored callable has exactly the type Trash. A lambda
        // therefore yields null and the platform's function yields its address, so the two are
        // told apart without moving a file to the trash.
        const Trash* target = trash.target<Trash>();
        EXPECT_EQ(target != nullptr && *target == &Kernova::Platform::moveFileToTrash, c.desktopsTrash);
    }

    DesktopActions desktop;
    const Kernova::Platform::FileManagerReveal* made = &desktop.fileManager();
    EXPECT_EQ(&desktop.fileManager(), made) << "the desktop's is made once";
    auto own = std::make_shared<const Kernova::Platform::FileManagerReveal>();
    // Set after the desktop's file manager was already made and kept, so this shows that the one
    // set wins even then.
    desktop.setFileManagerReveal(own);
    EXPECT_EQ(&desktop.fileManager(), own.get());
}

TEST_F(ViewsShellTest, GridColumnsStayBetweenOneAndSix)
{
    // Each pair is the number written and the number read back: -3 becomes 1 and 100 becomes 6.
    // The last pair leaves the model at 3, which the signal count below starts from.
    const std::vector<std::pair<int, int>> cases = {{0, 1}, {-3, 1}, {1, 1}, {6, 6}, {7, 6}, {100, 6}, {3, 3}};
    for (const auto& [written, stored] : cases) {
        SCOPED_TRACE(written);
        model->setGridColumns(written);
        EXPECT_EQ(model->gridColumns(), stored);
    }
    QSignalSpy changed(model.get(), &FontCatalogModel::gridColumnsChanged);
    model->setGridColumns(3);
    model->setGridColumns(9);
    model->setGridColumns(6);
    // Writing 3 changes nothing, 9 is held to 6 and signals once, and 6 then equals what is
    // stored. The comparison is thus made after clamping, not on the number written.
    EXPECT_EQ(changed.count(), 1);
}

TEST_F(ViewsShellTest, RevealAsksTheFileManagerThenOpensTheFolder)
{
    struct Case {
        const char* name;
        QString path;
        bool managerShows;
        QList<QUrl> shown;
        QList<QUrl> opened;
    };
    // In the file URL case "x/.." cancels out, which leaves /fonts/c/Face;1.otf; the semicolon
    // stays part of the name.
    const std::vector<Case> cases = {
        {"the file manager selects the file", "/fonts/a b/Face.ttf", true,
         {QUrl::fromLocalFile("/fonts/a b/Face.ttf")}, {}},
        {"no file manager service: its folder opens", "/fonts/a b/Face.ttf", false,
         {QUrl::fromLocalFile("/fonts/a b/Face.ttf")}, {QUrl::fromLocalFile("/fonts/a b")}},
        {"a file URL is a path", "file:///fonts/x/../c/Face;1.otf", false, {QUrl::fromLocalFile("/fonts/c/Face;1.otf")},
         {QUrl::fromLocalFile("/fonts/c")}},
        {"an empty path does nothing", "", false, {}, {}},
        {"a web address does nothing", "https://fonts.example/Face.ttf", false, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QList<QUrl> shown;
        QList<QUrl> opened;
        auto reveal = std::make_shared<Kernova::Platform::FileManagerReveal>();
        reveal->showItems = [&](const QList<QUrl>& items, std::function<void(bool)> done) {
            shown << items;
            // The answer comes before showItems returns, so the folder fallback has already run
            // when revealInExplorer is back and the lists can be compared without waiting.
            done(c.managerShows);
        };
        reveal->openFolder = [&](const QUrl& folder) {
            opened << folder;
            return true;
        };
        // The lambdas refer to this round's lists and case, so the model needs a new object in
        // each round before it is asked to reveal anything.
        model->setFileManagerReveal(reveal);
        model->revealInExplorer(c.path);
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(opened, c.opened);
    }
}

// With no file manager and no desktop handler the user is told where the
// file is, instead of nothing happening.
TEST_F(ViewsShellTest, RevealWithNothingToShowItTellsTheUser)
{
    auto reveal = std::make_shared<Kernova::Platform::FileManagerReveal>();
    reveal->showItems = [](const QList<QUrl>&, std::function<void(bool)> done) { done(false); };
    reveal->openFolder = [](const QUrl&) { return false; };
    model->setFileManagerReveal(reveal);
    QSignalSpy toasts(model.get(), &FontCatalogModel::folderSyncToast);
    model->revealInExplorer("/fonts/a b/Face.ttf");
    ASSERT_EQ(toasts.count(), 1);
    EXPECT_EQ(toasts.at(0).at(0).toString(), "No file manager could show the file. It is in /fonts/a b");
    EXPECT_EQ(toasts.at(0).at(2).toString(), "warning");

    // The model shares this object, so replacing the function here takes effect without setting it
    // again. The file manager still refuses, but an opened folder is enough and no second message
    // appears.
    reveal->openFolder = [](const QUrl&) { return true; };
    model->revealInExplorer("/fonts/a b/Face.ttf");
    EXPECT_EQ(toasts.count(), 1);
}

TEST_F(ViewsShellTest, LineHeightIsClampedOnEveryBlock)
{
    // Called from QML as the views call it.
    QQmlEngine engine;
    // Declared before the component and the edit, so it is destroyed after them; QML objects must
    // not outlive their engine.
    QQmlComponent component(&engine);
    component.setData("import QtQuick\nTextEdit { required property var catalogModel\n"
                      "text: \"one\\ntwo\\nthree\"\n"
                      "Component.onCompleted: catalogModel.setDocumentLineHeight(textDocument, 10) }",
                      QUrl());
    // catalogModel is a required property, so it has to be given at creation; setting it
    // afterwards would be too late and creation would fail.
    std::unique_ptr<QObject> edit(component.createWithInitialProperties(
        {{QStringLiteral("catalogModel"), QVariant::fromValue(static_cast<QObject*>(model.get()))}}));
    ASSERT_TRUE(edit) << component.errorString().toStdString();
    auto* quickDoc = edit->property("textDocument").value<QQuickTextDocument*>();
    ASSERT_TRUE(quickDoc);
    // Reads the height of every block. The type is checked too, because only with
    // ProportionalHeight is the number a percentage of the normal line height.
    const auto heights = [&] {
        QList<double> out;
        for (QTextBlock b = quickDoc->textDocument()->begin(); b.isValid(); b = b.next()) {
            EXPECT_EQ(b.blockFormat().lineHeightType(), int(QTextBlockFormat::ProportionalHeight));
            out << b.blockFormat().lineHeight();
        }
        return out;
    };
    // The two line breaks make three blocks. The QML asked for 10, which is 1000 percent and is
    // held to 400.
    EXPECT_EQ(heights(), (QList<double>{400, 400, 400}));
    // Multiplier and resulting percentage: 1.5 gives 150, while 0.1 would be 10 and -2.0 would be
    // -200, so both are raised to 50.
    const std::vector<std::pair<double, double>> cases = {{0.1, 50.0}, {1.5, 150.0}, {-2.0, 50.0}};
    for (const auto& [multiplier, height] : cases) {
        SCOPED_TRACE(multiplier);
        model->setDocumentLineHeight(quickDoc, multiplier);
        EXPECT_EQ(heights(), (QList<double>{height, height, height}));
    }
    // A null document must be accepted; there is nothing to compare, the call only has to return.
    model->setDocumentLineHeight(nullptr, 2.0);
}

TEST_F(ViewsShellTest, PreviewTextIsTrimmedAndThePangramMeansNone)
{
    setRows(families({"Alpha", "Bravo"}));
    model->applyAdvancedFilters({}, {}, QStringLiteral("Arabic"), 0, {}, false, false, false, false);
    // Kept as the reference for the end of the test: with no custom text, the row shows the sample
    // that goes with the script filter.
    const QString arabic = read(*model, 0, FontCatalogModel::PreviewTextRole).toString();
    QSignalSpy data(model.get(), &QAbstractItemModel::dataChanged);

    model->setCustomPreviewText(QStringLiteral("  Hello  "));
    EXPECT_EQ(read(*model, 0, FontCatalogModel::PreviewTextRole).toString(), "Hello");
    model->setCustomPreviewText(QStringLiteral("Hello"));
    // Two writes, one signal: "  Hello  " was stored as "Hello", so the second write changes
    // nothing. The one signal also serves both rows.
    EXPECT_EQ(data.count(), 1);

    // The pangram, spaces and all, clears the custom text: the script
    // filter's sample is back.
    model->setCustomPreviewText(QStringLiteral(" Sphinx of black quartz, judge my vow. "));
    EXPECT_EQ(read(*model, 0, FontCatalogModel::PreviewTextRole).toString(), arabic);
    EXPECT_EQ(data.count(), 2);
}

TEST_F(ViewsShellTest, DragCarriesTheRowOrTheWholeSelection)
{
    QList<FontItem> list = {family(1, "Alpha"), family(2, "Bravo", 2), family(3, "Charlie")};
    // Charlie's file is deleted while its row stays, which gives the cases below a row whose path
    // leads nowhere.
    ASSERT_TRUE(QFile::remove(list.at(2).filePath));
    setRows(list);
    const auto url = [&](int row, int style) { return QUrl::fromLocalFile(list.at(row).styles.at(style).filePath); };
    struct Case {
        const char* name;
        std::function<void()> select;
        int row;
        QList<QUrl> urls;
        QString label;
    };
    // Labels count files, not families: Alpha has one and Bravo two, so both together give "Drag 3
    // Fonts". Files that are gone are not counted, so rows 0 and 2 give "Drag 1 Font". An
    // unselected row keeps its family name as label even when its file is gone. Row 9 does not
    // exist and gives nothing, although everything is selected.
    const std::vector<Case> cases = {
        {"an unselected row: its file, named by its family", [&] { model->selectSingle(1); }, 0, {url(0, 0)}, "Alpha"},
        {"a row selected with others: every selected row",
         [&] {
             model->selectSingle(0);
             model->toggleSelection(1);
         },
         1, {url(0, 0), url(1, 0), url(1, 1)}, "Drag 3 Fonts"},
        {"a row selected alone: its own files", [&] { model->selectSingle(1); }, 1, {url(1, 0), url(1, 1)},
         "Drag 2 Fonts"},
        {"no row: the selection", [&] { model->selectIndices({0, 2}); }, -1, {url(0, 0)}, "Drag 1 Font"},
        {"a file that is gone is left out", [&] { model->clearSelection(); }, 2, {}, "Charlie"},
        {"past the last row", [&] { model->selectAll(); }, 9, {}, "Drag 0 Font"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this the selection of the case before would carry over, and toggleSelection
        // would then build on it.
        model->clearSelection();
        c.select();
        const FontCatalogModel::DragContents contents = model->dragContents(c.row);
        EXPECT_EQ(contents.urls, c.urls);
        EXPECT_EQ(contents.label, c.label);
    }
    // Nothing to drag starts no drag (which would wait for a drop).
    model->clearSelection();
    model->startDrag(2);
}

TEST_F(ViewsShellTest, ClipboardTakesOnlyText)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    model->copyToClipboard(QStringLiteral("Sphinx"));
    EXPECT_EQ(clipboard->text(), "Sphinx");
    // An empty string leaves the clipboard as it was instead of clearing what the user had copied.
    model->copyToClipboard(QString());
    EXPECT_EQ(clipboard->text(), "Sphinx");
}

// Using a font in a design application activates it when it is not, and
// counts one use of its family.
TEST_F(ViewsShellTest, DesignAppSyncActivatesAndRecordsAUse)
{
    QList<FontItem> list = families({"Alpha", "Bravo"});
    setRows(list);
    model->syncWithFigma(0);
    model->syncWithAffinity(0);
    // Activation finishes later than the calls that start it. The use it records is part of the
    // count below, so the test waits for it first.
    ASSERT_TRUE(settle([&] { return rows().at(0).isActivated; }));
    EXPECT_TRUE(fake.engine->isFontActive(list.at(0).filePath.toStdString()));
    const auto used = db->getMostUsedRecords(10);
    ASSERT_EQ(used.size(), 1u);
    // Uses are kept under the family name in lower case, so both syncs and the activation add to
    // one record.
    EXPECT_EQ(used.front().fontKey, "alpha");
    // Two syncs, and the activation's own use (the second sync found the
    // first activation still running and started none).
    EXPECT_EQ(used.front().useCount, 3);
    // Row 7 is past the two rows, so no record is added.
    model->syncWithFigma(7);
    EXPECT_EQ(db->getMostUsedRecords(10).size(), 1u);
}

TEST_F(ViewsShellTest, NativeScriptSettingIsKept)
{
    model->setNativeScriptPreviewEnabled(true);
    EXPECT_TRUE(QSettings("Kernova", "Kernova").value("General/ShowAuthenticScriptPreviews").toBool());
    // A second model has to read the stored setting, so this cannot pass on a value held only in
    // the first. Checking true and then false rules out a default that happens to match.
    EXPECT_TRUE(makeModel()->nativeScriptPreviewEnabled());
    model->setNativeScriptPreviewEnabled(false);
    EXPECT_FALSE(makeModel()->nativeScriptPreviewEnabled());
}

}  // namespace
