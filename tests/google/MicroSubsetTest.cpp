/*
 * Checks how a micro subset, a font file fetched for one family, style and text, is obtained and
 * stored. The tests put CSS and font answers on the loopback server, fetch through them, then
 * compare the returned path, the requests the server saw, the cache folder and the failure count
 * kept under the subset's file name. The last test needs no server: it checks how weight, italic
 * and file name follow from the words given.
 */
#include "google/MicroSubset.h"
#include "tests/google/GoogleTestSupport.h"

using namespace Kernova;
using namespace Kernova::Test;

namespace {

class MicroSubsetTest : public GoogleTest {
protected:
    QString fetch(const QString& family, const QString& style, const QString& text)
    {
        QString out;
        offGuiThread([&] { out = Google::fetchGoogleMicroSubset(family, style, text); });
        return out;
    }
    // Built when called, because the font address must carry the port this server was given.
    QByteArray css() const { return "@font-face { src: url(" + server->base().toLatin1() + "/static/s/roboto/x.ttf) format('truetype'); }"; }
};

}  // namespace

TEST_F(MicroSubsetTest, SecondCssAddressAnswersAfterTheFirstIsRefused)
{
    // Both routes carry their full query, so each matches one form of the address only: the first
    // with the italic axis, the second with the weight alone. The three requests expected below
    // are these two and the font file.
    server->route("/css/css2?family=Roboto:ital,wght@0,700&text=Hello", status(400));
    server->route("/css/css2?family=Roboto:wght@700&text=Hello", ok(css()));
    server->route("/static/s/roboto/x.ttf", ok(validFontBytes()));
    const QString path = fetch("Roboto", "Bold", "Hello");
    EXPECT_EQ(path, cacheFile(Google::microSubsetFileName("Roboto", "Bold", "Hello")));
    EXPECT_TRUE(path.endsWith("micro_roboto_bold_8b1a9953.ttf")) << path.toStdString();
    EXPECT_EQ(server->requests().size(), 3);

    // A second call finds the stored file without the network.
    EXPECT_EQ(fetch("Roboto", "Bold", "Hello"), path);
    EXPECT_EQ(Google::findCachedMicroSubset("Roboto", "Bold", "Hello"), path);
    EXPECT_EQ(server->requests().size(), 3);
    EXPECT_EQ(cacheEntries(), QStringList({"micro_roboto_bold_8b1a9953.ttf"}));
}

TEST_F(MicroSubsetTest, FailuresCountAndStopAfterThree)
{
    // The route has no query, so it answers each CSS address asked for; the font it names is not
    // on the server.
    server->route("/css/css2", ok("@font-face { src: url(https://elsewhere.example/x.ttf); }"));
    const QString name = Google::microSubsetFileName("Roboto", "", "Hi");
    for (int i = 0; i < Google::kMicroSubsetFailureLimit; ++i)
        EXPECT_TRUE(fetch("Roboto", "", "Hi").isEmpty());
    EXPECT_EQ(Google::microSubsetFailureCount(name), 3);
    const int before = int(server->requests().size());
    // With the limit reached, a further call must fail without a single new request.
    EXPECT_TRUE(fetch("Roboto", "", "Hi").isEmpty());
    EXPECT_EQ(server->requests().size(), before);
}

TEST_F(MicroSubsetTest, ShortOrBrokenFontBodiesFail)
{
    server->route("/css/css2", ok(css()));
    // One size lies below 1000 bytes and one above, and neither body is a font, so length alone
    // must not be enough.
    for (int size : {999, 1010}) {
        server->route("/static/s/roboto/x.ttf", ok(QByteArray(size, 'f')));
        // A text of its own gives each size its own file name, so each failure count is 1 rather
        // than running on to 2.
        const QString text = QString::number(size);
        EXPECT_TRUE(fetch("Roboto", "", text).isEmpty()) << size;
        EXPECT_EQ(Google::microSubsetFailureCount(Google::microSubsetFileName("Roboto", "", text)), 1) << size;
    }
    EXPECT_TRUE(cacheEntries().isEmpty());
}

TEST_F(MicroSubsetTest, BlankFamilyOrTextNeedsNoNetworkAndNoFolder)
{
    EXPECT_TRUE(fetch("   ", "", "Hello").isEmpty());
    EXPECT_TRUE(fetch("Roboto", "", "  ").isEmpty());
    EXPECT_TRUE(server->requests().isEmpty());
    // Blank input must be turned away before the cache folder is created, not just before the
    // network is asked.
    EXPECT_FALSE(QFileInfo::exists(Google::cacheDirectory()));
}

TEST(MicroSubsetRequest, WeightAndItalicOfAStyle)
{
    struct Case {
        const char* style;
        int weight;
        bool italic;
    };
    // The style words are the catalogue's own (weightOfStyleName); Google's
    // static weights stop at 900.
    const Case cases[] = {{"", 400, false},          {"SemiBold Italic", 600, true}, {"ExtraLight", 200, false},
                          {"Black Italic", 900, true}, {"Hairline", 100, false},     {"Bold", 700, false},
                          {"Light Oblique", 300, true}, {"Heavy", 900, false},       {"Demi Bold", 600, false},
                          {"Ultra Bold", 800, false},  {"Extra Black", 900, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(Google::microSubsetWeight(c.style), c.weight) << c.style;
        EXPECT_EQ(Google::microSubsetItalic(c.style), c.italic) << c.style;
    }
    // The texts differ only in a trailing space, which must still lead to separate files.
    EXPECT_NE(Google::microSubsetFileName("Roboto", "Bold", "Hello"), Google::microSubsetFileName("Roboto", "Bold", "Hello "));
}
