// Compare Studio's controller: the list and its refusals, the metrics of an
// entry, the shared settings, activation state, the report and the message
// to the connector plug-ins.
#include "connectors/ConnectorToken.h"
#include "connectors/IPCServer.h"
#include "print/FontCompareController.h"
#include "tests/connectors/IpcTestPeer.h"
#include "tests/support/WaitFor.h"
#include "tests/support/TestEnvironment.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QSignalSpy>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/stat.h>

namespace kt = Kernova::Test;

namespace {

// The path goes through std::string and fromStdString, which reads it as UTF-8.
QString compareFixture(const char* relative) { return QString::fromStdString(kt::fixturePath(relative).string()); }

// A copy of DejaVu Sans under a name of the test's choosing.
QString dejavuCopy(const QString& dir, const QString& name)
{
    // QFile::copy never overwrites, and its result is not looked at here. A second call with the
    // same name keeps the first copy and still returns its path, and a copy that failed shows up
    // only when the controller is given the path.
    const QString path = dir + QLatin1Char('/') + name;
    QFile::copy(compareFixture("fonts/DejaVuSans.ttf"), path);
    return path;
}

// Gives the first argument of the latest signal. With nothing recorded it gives an empty string,
// so a comparison with an expected message fails cleanly instead of reading from an empty list.
QString lastFeedback(const QSignalSpy& spy) { return spy.isEmpty() ? QString() : spy.last().at(0).toString(); }

// Only the path is given, so a batch entry leaves family and style for the controller to find.
QVariantMap batchEntry(const QString& path) { return {{QStringLiteral("filePath"), path}}; }

TEST(CompareController, ABatchAddsWithoutClearingAndSaysSoOnce)
{
    const QString dir = QString::fromStdString(kt::makeTempDir("cmp-batch").string());
    FontCompareController ctrl;
    QSignalSpy feedback(&ctrl, &FontCompareController::actionFeedback);
    QStringList paths;
    // Ten files are two more than the eight the list takes, which the last batch needs in order to
    // overflow.
    for (int i = 0; i < 10; ++i)
        paths << dejavuCopy(dir, QStringLiteral("f%1.ttf").arg(i));
    ASSERT_TRUE(ctrl.addFont(paths[0]));
    ASSERT_TRUE(ctrl.addFont(paths[1]));
    // Drops what the two single adds announced, so the counts below belong to the batch alone.
    feedback.clear();

    // Two new fonts and one compared: both added, nothing removed, one message.
    EXPECT_EQ(ctrl.addFonts({batchEntry(paths[1]), batchEntry(paths[2]), batchEntry(paths[3])}), 2);
    // paths[1] was already listed and does not count: 2 listed + 2 new = 4, the same 4 the message
    // shows as (4/8).
    EXPECT_EQ(ctrl.fontCount(), 4);
    ASSERT_EQ(feedback.count(), 1);
    EXPECT_EQ(lastFeedback(feedback), QStringLiteral("Added 2 fonts to Compare (4/8)"));

    // Nothing new: no message at all.
    feedback.clear();
    EXPECT_EQ(ctrl.addFonts({batchEntry(paths[0]), batchEntry(paths[3])}), 0);
    EXPECT_TRUE(feedback.isEmpty());
    EXPECT_EQ(ctrl.fontCount(), 4);

    // Up to eight: the rest are counted in one refusal.
    QVariantList rest;
    // Six entries, f4 to f9, meet four free places: f4 to f7 go in, and f8 and f9 share the one
    // refusal.
    for (int i = 4; i < 10; ++i)
        rest << batchEntry(paths[i]);
    EXPECT_EQ(ctrl.addFonts(rest), 4);
    EXPECT_EQ(ctrl.fontCount(), 8);
    ASSERT_EQ(feedback.count(), 2);
    EXPECT_EQ(feedback.at(0).at(0).toString(), QStringLiteral("Added 4 fonts to Compare (8/8)"));
    EXPECT_EQ(feedback.at(1).at(0).toString(), QStringLiteral("Maximum 8 fonts can be compared simultaneously"));
    // The signal's second argument is a flag that is false for a refusal.
    EXPECT_FALSE(feedback.at(1).at(1).toBool());
    // The same batch again, the list full: nothing is said.
    feedback.clear();
    // f8 and f9 are still not listed, yet nothing is said. A batch that adds nothing to a full
    // list is silent, unlike a single addFont, which does report the maximum.
    EXPECT_EQ(ctrl.addFonts(rest), 0);
    EXPECT_TRUE(feedback.isEmpty());
}

TEST(CompareController, EachStyleOfAFamilyIsDrawnInItsOwnFace)
{
    // These files must be installed at this path, or the first assertion in the loop stops the
    // test. All four share the family name C059, so only the style name can tell their faces
    // apart.
    const QString folder = QStringLiteral("/usr/share/fonts/opentype/urw-base35/");
    FontCompareController ctrl;
    QStringList styles;
    for (const char* file : {"C059-Roman.otf", "C059-Bold.otf", "C059-Italic.otf", "C059-BdIta.otf"}) {
        ASSERT_TRUE(ctrl.addFont(folder + QString::fromLatin1(file))) << file;
        // New entries go to the end of the list, so the last one belongs to the file just added.
        const QVariantMap entry = ctrl.compareFonts().last().toMap();
        EXPECT_EQ(entry.value(QStringLiteral("qmlFontFamily")).toString(), QStringLiteral("C059"));
        styles << entry.value(QStringLiteral("qmlFontStyle")).toString();
    }
    EXPECT_EQ(styles, (QStringList{QStringLiteral("Roman"), QStringLiteral("Bold"), QStringLiteral("Italic"),
                                   QStringLiteral("Bold Italic")}));
}

TEST(CompareController, AddingAndRefusing)
{
    const QString dir = QString::fromStdString(kt::makeTempDir("cmp").string());
    FontCompareController ctrl;
    QSignalSpy feedback(&ctrl, &FontCompareController::actionFeedback);
    // An empty path is refused without a message, unlike the refusals further down, which each
    // give a reason.
    EXPECT_FALSE(ctrl.addFont(QString()));
    EXPECT_TRUE(feedback.isEmpty());

    // On Linux a name differing only in case is another font.
    ASSERT_TRUE(ctrl.addFont(dejavuCopy(dir, QStringLiteral("a.ttf"))));
    EXPECT_TRUE(ctrl.addFont(dejavuCopy(dir, QStringLiteral("A.ttf"))));
    EXPECT_EQ(lastFeedback(feedback), QStringLiteral("Added \"DejaVu Sans (Book)\" to Compare (2/8)"));
    // The first two fonts fill the overlay pair by themselves: A takes entry 0 and B takes entry
    // 1.
    EXPECT_EQ(ctrl.overlayIndexA(), 0);
    EXPECT_EQ(ctrl.overlayIndexB(), 1);
    EXPECT_FALSE(ctrl.addFont(dir + QStringLiteral("/a.ttf")));
    EXPECT_EQ(lastFeedback(feedback), QStringLiteral("Font is already in Compare Studio"));

    // A FIFO named like a font is refused without being opened.
    const QString fifo = dir + QStringLiteral("/pipe.ttf");
    // Opening a FIFO for reading blocks until a writer appears, and none ever does here, so a
    // controller that opened the path would hang the test rather than fail it.
    ASSERT_EQ(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    EXPECT_FALSE(ctrl.addFont(fifo));
    // A path that exists but is not a regular file gets the same message as a missing one.
    EXPECT_EQ(lastFeedback(feedback), QStringLiteral("Font file does not exist on disk"));

    // 2 + 6 = 8 fills the list for the two refusals that follow.
    for (int i = 0; i < 6; ++i)
        ASSERT_TRUE(ctrl.addFont(dejavuCopy(dir, QStringLiteral("f%1.ttf").arg(i))));
    EXPECT_EQ(ctrl.fontCount(), 8);
    // This path is missing and the list is full at once. The message shows that the limit is
    // tested before the file is looked for on disk.
    EXPECT_FALSE(ctrl.addFont(QStringLiteral("/no/such/ninth.ttf")));
    EXPECT_EQ(lastFeedback(feedback), QStringLiteral("Maximum 8 fonts can be compared simultaneously"));
    // A listed font in a full list is reported as a duplicate, so the duplicate test comes before
    // the limit.
    EXPECT_FALSE(ctrl.addFont(dir + QStringLiteral("/f0.ttf")));
    EXPECT_EQ(lastFeedback(feedback), QStringLiteral("Font is already in Compare Studio"));

    // Removing keeps the indexes in order and the overlay pair in range.
    EXPECT_TRUE(ctrl.toggleFont(dir + QStringLiteral("/a.ttf")));
    // The removal message names the family alone, while the message for adding has the style in
    // brackets too.
    EXPECT_EQ(lastFeedback(feedback), QStringLiteral("Removed \"DejaVu Sans\" from Compare"));
    // The entry that was second has moved to the front, and its stored index must follow, from 1
    // to 0.
    EXPECT_EQ(ctrl.compareFonts().at(0).toMap().value(QStringLiteral("index")).toInt(), 0);
    EXPECT_FALSE(ctrl.isFontCompared(dir + QStringLiteral("/a.ttf")));
    EXPECT_TRUE(ctrl.isFontCompared(dir + QStringLiteral("/A.ttf")));
    // Starts again with exactly two fonts, so that the removal leaves a single entry for both
    // overlay layers.
    ctrl.clearAll();
    ASSERT_TRUE(ctrl.addFont(dir + QStringLiteral("/a.ttf")));
    ASSERT_TRUE(ctrl.addFont(dir + QStringLiteral("/A.ttf")));
    EXPECT_TRUE(ctrl.removeFont(0));
    // One entry is left, so 0 is the only valid index: B comes down from 1 to 0 and both layers
    // show the same font.
    EXPECT_EQ(ctrl.overlayIndexA(), 0);
    EXPECT_EQ(ctrl.overlayIndexB(), 0);
    EXPECT_FALSE(ctrl.removeFont(3));

    ctrl.clearAll();
    // Both spies are made after the first clearAll, so they count only the call on the empty list.
    QSignalSpy count(&ctrl, &FontCompareController::fontCountChanged);
    QSignalSpy layers(&ctrl, &FontCompareController::overlayLayersChanged);
    ctrl.clearAll();  // already empty: still announced
    EXPECT_EQ(count.count(), 1);
    EXPECT_EQ(layers.count(), 1);
    EXPECT_EQ(lastFeedback(feedback), QStringLiteral("Cleared all fonts from Compare Studio"));
}

TEST(CompareController, EntryMetricsAndFallbacks)
{
    const QString dir = QString::fromStdString(kt::makeTempDir("cmpm").string());
    FontCompareController ctrl;
    // With family and style empty, the names in the entry are read from the font file itself.
    ASSERT_TRUE(ctrl.addFont(compareFixture("fonts/DejaVuSans.ttf"), QString(), QString()));
    const QVariantMap dejavu = ctrl.compareFonts().at(0).toMap();
    EXPECT_EQ(dejavu.value(QStringLiteral("unitsPerEm")).toInt(), 2048);
    EXPECT_EQ(dejavu.value(QStringLiteral("family")).toString(), QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(dejavu.value(QStringLiteral("postscriptName")).toString(), QStringLiteral("DejaVuSans"));
    EXPECT_EQ(dejavu.value(QStringLiteral("format")).toString(), QStringLiteral("TTF"));
    EXPECT_GT(dejavu.value(QStringLiteral("glyphCount")).toInt(), 1000);

    struct Case {
        int bytes;
        const char* size;
    };
    // One size for each form of the text: 1023 is the last value below a kilobyte, 2048 / 1024
    // gives 2 without decimals, and 1048576 = 1024 * 1024 gives 1.0 with one decimal.
    for (const Case c : {Case{1023, "1023 B"}, Case{2048, "2 KB"}, Case{1048576, "1.0 MB"}}) {
        const QString path = dir + QStringLiteral("/junk%1.otf").arg(c.bytes);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // A run of x is no font, but the file is still accepted. Its entry then has to carry the
        // default metrics checked below instead of values from font tables.
        file.write(QByteArray(c.bytes, 'x'));
        // Closing writes out the buffered bytes. Without it the controller could measure a file
        // that is still short.
        file.close();
        ASSERT_TRUE(ctrl.addFont(path));
        const QVariantMap e = ctrl.compareFonts().last().toMap();
        EXPECT_EQ(e.value(QStringLiteral("fileSizeFormatted")).toString(), QString::fromLatin1(c.size));
        EXPECT_EQ(e.value(QStringLiteral("unitsPerEm")).toInt(), 1000);
        EXPECT_EQ(e.value(QStringLiteral("capHeight")).toInt(), 700);
        EXPECT_EQ(e.value(QStringLiteral("xHeight")).toInt(), 500);
        EXPECT_EQ(e.value(QStringLiteral("ascender")).toInt(), 800);
        EXPECT_EQ(e.value(QStringLiteral("descender")).toInt(), -200);
        EXPECT_EQ(e.value(QStringLiteral("glyphCount")).toInt(), 0);
        // The content tells nothing about a format, so OTF can only come from the file name.
        EXPECT_EQ(e.value(QStringLiteral("format")).toString(), QStringLiteral("OTF"));
        EXPECT_EQ(e.value(QStringLiteral("subfamily")).toString(), QStringLiteral("Regular"));
    }

    const QString report = ctrl.metricsReport();
    EXPECT_TRUE(report.startsWith(QStringLiteral("=== KERNOVA TYPOGRAPHIC METRICS COMPARISON REPORT ===\n\n")));
    EXPECT_TRUE(report.contains(QStringLiteral("Font Family & Style              | Format | UPM    | Cap-H  | x-Height | "
                                               "Ascender | Descender | Glyphs")));
    // Family and style share one padded column, so the bar after the name stands under the bar of
    // the heading.
    EXPECT_TRUE(report.contains(QStringLiteral("DejaVu Sans Book                 | TTF    | 2048   |")));
    EXPECT_TRUE(report.contains(QString(95, QLatin1Char('-'))));
    ctrl.copyMetricsReport();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), report);
}

TEST(CompareController, SettingsPresetsAndActivationState)
{
    const QString dir = QString::fromStdString(kt::makeTempDir("cmps").string());
    FontCompareController ctrl;
    QSignalSpy text(&ctrl, &FontCompareController::sharedPreviewTextChanged);
    // 8 and -1 lie outside the presets and 0 keeps the text as it is, so none of the three calls
    // may announce a change.
    ctrl.setPresetText(8);
    ctrl.setPresetText(-1);
    ctrl.setPresetText(0);  // the current text
    EXPECT_EQ(text.count(), 0);
    ctrl.setPresetText(3);
    EXPECT_EQ(ctrl.sharedPreviewText(), QStringLiteral("HAMBURGEVONS"));

    struct Clamp {
        int in;
        int out;
    };
    // One value below the range, one above it and one inside: 5 is raised to 12, 500 is lowered to
    // 120, and 64 passes unchanged.
    for (const Clamp c : {Clamp{5, 12}, Clamp{500, 120}, Clamp{64, 64}}) {
        ctrl.setFontSize(c.in);
        EXPECT_EQ(ctrl.fontSize(), c.out) << c.in;
    }
    // The next three setters each get a value beyond one end of their range and must stop at that
    // end: 0.8 from below, 60 from above, 0.1 from below.
    ctrl.setLineHeight(0.5);
    EXPECT_DOUBLE_EQ(ctrl.lineHeight(), 0.8);
    ctrl.setLetterSpacing(99);
    EXPECT_EQ(ctrl.letterSpacing(), 60);
    ctrl.setOverlayOpacity(0);
    EXPECT_DOUBLE_EQ(ctrl.overlayOpacity(), 0.1);

    for (const char* name : {"x.ttf", "y.ttf", "z.ttf"})
        ASSERT_TRUE(ctrl.addFont(dejavuCopy(dir, QString::fromLatin1(name))));
    // Three fonts make 2 the highest index. 5 is ignored rather than clamped, since clamping would
    // have given 2 and A stays at 0.
    ctrl.setOverlayIndexA(5);
    EXPECT_EQ(ctrl.overlayIndexA(), 0);
    // The pair was (0, 1) from the first two adds, so the swap gives (1, 0).
    ctrl.swapOverlayLayers();
    EXPECT_EQ(ctrl.overlayIndexA(), 1);
    EXPECT_EQ(ctrl.overlayIndexB(), 0);

    QSignalSpy fonts(&ctrl, &FontCompareController::compareFontsChanged);
    ctrl.onFontActivationChanged(QString(), true, -1);  // every entry
    // All three entries change, but the list is announced once, not once per entry.
    EXPECT_EQ(fonts.count(), 1);
    for (const QVariant& v : ctrl.compareFonts())
        EXPECT_TRUE(v.toMap().value(QStringLiteral("isActivated")).toBool());
    // The entry is found by its path: 7 is no position in a list of three, yet entry 1 changes and
    // entry 0 keeps its state.
    ctrl.onFontActivationChanged(dir + QStringLiteral("/y.ttf"), false, 7);
    EXPECT_FALSE(ctrl.compareFonts().at(1).toMap().value(QStringLiteral("isActivated")).toBool());
    EXPECT_TRUE(ctrl.compareFonts().at(0).toMap().value(QStringLiteral("isActivated")).toBool());
    ctrl.onFontActivationChanged(dir + QStringLiteral("/Y.ttf"), true, 7);  // another file on Linux
    EXPECT_FALSE(ctrl.compareFonts().at(1).toMap().value(QStringLiteral("isActivated")).toBool());

    QStringList revealed;
    // Recording the paths shows which requests get through without a file manager being started.
    // The empty path must not reach the callback, so one entry is expected.
    ctrl.setRevealer([&revealed](const QString& path) { revealed << path; });
    ctrl.revealInExplorer(QString());
    ctrl.revealInExplorer(dir + QStringLiteral("/x.ttf"));
    EXPECT_EQ(revealed, QStringList{dir + QStringLiteral("/x.ttf")});
}

TEST(CompareController, ApplyFontMessageIsJson)
{
    // The quote, the backslash and the line break in the family all need escaping in JSON. A
    // message glued together from strings would not parse, or would give back another name.
    const QVariantMap entry{{QStringLiteral("family"), QStringLiteral("Odd \"Quoted\" \\ Family\nNext")},
                            {QStringLiteral("subfamily"), QStringLiteral("Bold")},
                            {QStringLiteral("postscriptName"), QStringLiteral("Odd-Bold")},
                            {QStringLiteral("filePath"), QStringLiteral("/fonts/odd.ttf")}};
    const std::string message = FontCompareController::applyFontMessage(entry);
    // The first quote followed by a colon must close the first key. In {"action": the word starts
    // at 2 and has 6 letters, so that quote is at 8.
    EXPECT_EQ(message.find("\":"), message.find("action") + 6);  // compact: no space after a separator
    EXPECT_EQ(message.find("\": "), std::string::npos);
    const auto json = nlohmann::json::parse(message);
    EXPECT_EQ(json["action"], "apply_font");
    EXPECT_EQ(json["family"], "Odd \"Quoted\" \\ Family\nNext");
    EXPECT_EQ(json["postscript"], "Odd-Bold");
    // Searching backwards from position 0 can match only at the start, so this tests the prefix:
    // action comes first and family right after it.
    EXPECT_EQ(message.rfind("{\"action\":\"apply_font\",\"family\":", 0), 0u);
}

// The message reaches a real plug-in connection of the connector server
// and parses as JSON there.
TEST(CompareController, ApplyFontReachesAConnectedPlugIn)
{
    const QString dir = QString::fromStdString(kt::makeTempDir("cmpipc").string());
    const auto tokenPath = kt::makeTempDir("cmptoken") / "Kernova" / "connector_token";
    IPCServer server(tokenPath);
    // Port 0 lets the system pick a free port, so the plug-in has to ask the server for the real
    // number.
    ASSERT_TRUE(server.start(0));
    // The token comes from the same path the server was given, so the one the plug-in sends is the
    // one the server knows.
    const std::string token = Kernova::Connectors::ensureConnectorToken(tokenPath);
    kt::IpcTestPeer plugin(server.listeningPort());
    ASSERT_TRUE(plugin.connected());
    // The greeting is one line of JSON ended by a line break. The raw string is interrupted to put
    // the token in, then closed with the last quote and brace.
    ASSERT_TRUE(plugin.send(R"({"client":"Adobe Illustrator","host":"","token":")" + token + "\"}\n"));
    // The greeting is handled while the test runs on. Applying the font before the server counts
    // this client could send the message to nobody.
    ASSERT_TRUE(kt::waitFor([&] { return server.connectedClientCount() == 1; }, 5000));

    FontCompareController ctrl;
    // The callback holds the server by reference, which works because the server is declared
    // before the controller and so outlives it.
    ctrl.setBroadcaster([&server](const std::string& message) { server.broadcast(message); });
    QStringList activated;
    // Returning true reports a successful activation, after which the entry is expected to be
    // marked as activated.
    ctrl.setActivator([&activated](const QString& path, bool on) {
        activated << (on ? QStringLiteral("on:") : QStringLiteral("off:")) + path;
        return true;
    });
    const QString family = QStringLiteral("Odd \"Quoted\" \\ Family\nNext");
    // Family and style are given and take precedence over the file's own. The PostScript name is
    // not given, so the message carries DejaVuSans from the file.
    ASSERT_TRUE(ctrl.addFont(dejavuCopy(dir, QStringLiteral("odd.ttf")), family, QStringLiteral("Bold")));
    // Made after the add, so one message in the end proves both that the valid call reported and
    // that the call with index 5 did not.
    QSignalSpy feedback(&ctrl, &FontCompareController::actionFeedback);
    ctrl.applyToIllustrator(5);  // out of range: nothing
    ctrl.applyToIllustrator(0);
    // The line break inside the family travels escaped, so the first raw line break marks the end
    // of the whole message.
    ASSERT_TRUE(plugin.readUntil([](const std::string& r) { return r.find('\n') != std::string::npos; }, 5000));
    server.stop();
    const std::string line = plugin.received().substr(0, plugin.received().find('\n'));
    const auto json = nlohmann::json::parse(line);
    EXPECT_EQ(json["action"], "apply_font");
    EXPECT_EQ(json["family"], family.toStdString());
    EXPECT_EQ(json["style"], "Bold");
    EXPECT_EQ(json["postscript"], "DejaVuSans");
    EXPECT_EQ(activated, QStringList{QStringLiteral("on:") + dir + QStringLiteral("/odd.ttf")});
    EXPECT_TRUE(ctrl.compareFonts().at(0).toMap().value(QStringLiteral("isActivated")).toBool());
    ASSERT_EQ(feedback.count(), 1);
    EXPECT_EQ(feedback.at(0).at(0).toString(), QStringLiteral("Applied \"%1 Bold\" to Adobe Illustrator").arg(family));
}

}  // namespace
