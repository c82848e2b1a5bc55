// The catalogue's font list kept for the matcher: one read in flight at a
// time, kept until a change notice, and read ahead by the studio so that a
// run normally finds it ready.
#include "matcher/MatcherFontList.h"
#include "tests/matcher/MatcherRunTestSupport.h"
#include "tests/matcher/MatcherTestSupport.h"

#include <QSignalSpy>
#include <condition_variable>
#include <future>
#include <gtest/gtest.h>

namespace Kernova::Test {
namespace {

// A reader that counts its reads and holds each one until the test opens
// its gate; `rows` is what a read returns, through `source` when given.
class GatedReader {
public:
    MatcherFontList::Reader reader()
    {
        return [this](std::vector<FontInfo>& out) {
            ++reads;
            ++inside;
            {
                std::unique_lock lock(m_mutex);
                m_changed.wait(lock, [this] { return m_open; });
            }
            const bool ok = source ? source(out) : (out = rows, succeed.load());
            --inside;
            return ok;
        };
    }
    void open()
    {
        {
            std::lock_guard lock(m_mutex);
            m_open = true;
        }
        m_changed.notify_all();
    }
    void close()
    {
        std::lock_guard lock(m_mutex);
        m_open = false;
    }

    std::atomic<int> reads{0};
    std::atomic<int> inside{0};
    std::atomic<bool> succeed{true};
    std::vector<FontInfo> rows;
    MatcherFontList::Reader source;

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_open = false;
};

FontInfo fontAt(const std::string& path)
{
    FontInfo font;
    font.filePath = path;
    return font;
}

TEST(MatcherFontListTest, KeepsTheListUntilTheCatalogueChanges)
{
    GatedReader gate;
    gate.rows = {fontAt("/a.ttf"), fontAt(""), fontAt("/b.otf")};
    gate.open();
    MatcherFontList list;
    const auto first = list.fonts(gate.reader());
    ASSERT_TRUE(first);
    EXPECT_EQ(first->size(), 2u) << "rows without a file are not compared";
    EXPECT_EQ(list.fonts(gate.reader()), first);
    EXPECT_EQ(gate.reads, 1);
    list.invalidate();
    EXPECT_FALSE(list.ready());
    EXPECT_NE(list.fonts(gate.reader()), first);
    EXPECT_EQ(gate.reads, 2);
}

TEST(MatcherFontListTest, AFailedReadIsNotKept)
{
    GatedReader gate;
    gate.open();
    gate.succeed = false;
    MatcherFontList list;
    EXPECT_FALSE(list.fonts(gate.reader()));
    EXPECT_FALSE(list.ready());
    gate.succeed = true;
    EXPECT_TRUE(list.fonts(gate.reader()));
    EXPECT_EQ(gate.reads, 2);
}

TEST(MatcherFontListTest, WhoAsksDuringARead)
{
    struct Case {
        const char* name;
        bool changeDuringRead;
        int reads;  // in all, once both have their list
    };
    const std::vector<Case> cases = {
        {"waits for that read and uses it", false, 1},
        {"reads again when the catalogue changed meanwhile", true, 2},
    };
    for (const Case& c : cases) {
        GatedReader gate;
        gate.rows = {fontAt("/a.ttf")};
        MatcherFontList list;
        auto first = std::async(std::launch::async, [&] { return list.fonts(gate.reader()); });
        ASSERT_TRUE(waitFor([&] { return gate.inside == 1; }, 5000)) << c.name;
        std::atomic<bool> asking{false};
        auto second = std::async(std::launch::async, [&] {
            asking = true;
            return list.fonts(gate.reader());
        });
        ASSERT_TRUE(waitFor([&] { return asking.load(); }, 5000)) << c.name;
        if (c.changeDuringRead)
            list.invalidate();
        // The second asker never starts a read of its own while one is in flight.
        EXPECT_EQ(gate.reads, 1) << c.name;
        gate.open();
        const auto a = first.get();
        const auto b = second.get();
        ASSERT_TRUE(a && b) << c.name;
        EXPECT_EQ(gate.reads, c.reads) << c.name;
        EXPECT_EQ(a == b, !c.changeDuringRead) << c.name;
        EXPECT_TRUE(list.ready()) << c.name;
        EXPECT_EQ(list.fonts(gate.reader()), b) << c.name;
        EXPECT_EQ(gate.reads, c.reads) << c.name;
    }
}

TEST(MatcherFontListTest, PrepareReadsUntilAListIsKept)
{
    GatedReader gate;
    gate.open();
    MatcherFontList list;
    // The catalogue changes during the first read: that read is not kept,
    // so the preparation reads once more.
    gate.source = [&](std::vector<FontInfo>& out) {
        if (gate.reads == 1)
            list.invalidate();
        out = {fontAt("/a.ttf")};
        return true;
    };
    const std::atomic<bool> stop{false};
    list.prepare(gate.reader(), stop);
    EXPECT_TRUE(list.ready());
    EXPECT_EQ(gate.reads, 2);

    // Stopped, or already kept: no read.
    list.prepare(gate.reader(), stop);
    list.invalidate();
    const std::atomic<bool> stopped{true};
    list.prepare(gate.reader(), stopped);
    EXPECT_EQ(gate.reads, 2);
}

// The studio reads the list as soon as it has an image; a run during that
// read uses it, a later one finds the list ready, and a change notice during
// the read makes the read-ahead read again.
TEST(MatcherReadAhead, TheStudioReadsTheListBeforeTheRun)
{
    MatcherLibraryDb library{{fixtureFont("DejaVuSans.ttf")}};
    ASSERT_TRUE(library.ok);
    GatedReader gate;
    gate.source = [&](std::vector<FontInfo>& out) { return library.db->getMatchableFonts(out); };
    FontMatcherController controller(*library.engine, *library.db);
    controller.setFontListReader(gate.reader());
    controller.setLibrary(std::make_shared<FakeMatcherLibrary>());
    controller.setSearchGoogleFonts(false);
    QSignalSpy finished(&controller, &FontMatcherController::matchFinished);

    controller.loadImageFile(QString::fromStdString(fixturePath("matcher/hamburg.png").string()));
    ASSERT_TRUE(waitFor([&] { return gate.inside == 1; }, 5000)) << "no read ahead after the image came";
    controller.performSegmentation();
    controller.distributeWord(QStringLiteral("Hamburg"));

    // A run during the read-ahead waits for it.
    controller.startMatching();
    gate.open();
    ASSERT_TRUE(waitFor([&] { return finished.count() == 1; }, 30000));
    EXPECT_EQ(gate.reads, 1);
    EXPECT_GT(finished.at(0).at(0).toInt(), 0);

    // A run after it finds the list ready.
    controller.startMatching();
    ASSERT_TRUE(waitFor([&] { return finished.count() == 2; }, 30000));
    EXPECT_EQ(gate.reads, 1);

    // A change notice is followed by a read-ahead once the changes settle;
    // another notice during that read makes it read again.
    gate.close();
    controller.onCatalogueChanged();
    ASSERT_TRUE(waitFor([&] { return gate.inside == 1; }, 10000)) << "no read ahead after a change";
    EXPECT_EQ(gate.reads, 2);
    controller.onCatalogueChanged();
    gate.open();
    ASSERT_TRUE(waitFor([&] { return gate.reads == 3 && gate.inside == 0; }, 10000));
    controller.startMatching();
    ASSERT_TRUE(waitFor([&] { return finished.count() == 3; }, 30000));
    EXPECT_EQ(gate.reads, 3);
    controller.shutdown();
}

}  // namespace
}  // namespace Kernova::Test
