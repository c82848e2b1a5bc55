// The real program with no network: its Google Fonts hosts point at a host
// that hangs up on every request without an answer. A window document of
// its own (--live) shows the Google view's specimens the way the cards ask
// for them, scrolling through the catalogue and coming back to the first
// rows again and again; it logs every download message the catalogue sends.
#include "tests/app/ProgramProcess.h"
#include "tests/google/SilentHost.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSettings>

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace fs = std::filesystem;
using Kernova::Test::Installation;
using Kernova::Test::SilentHost;

namespace {

const char* const kHarness = R"QML(
import QtQuick
import QtQuick.Window

Window {
    id: harness
    width: 900
    height: 700
    visible: true
    property int stage: 0
    property int offset: 0
    property int pass: 0

    Connections {
        target: catalogModel
        function onFontDownloadedToast(message, success) {
            if (message.length > 0)
                console.log("HARNESS toast " + (success ? "ok" : "failed") + " " + message)
        }
    }
    Timer {
        interval: 700
        repeat: true
        running: true
        onTriggered: harness.advance()
    }
    function advance() {
        if (stage === 0 && catalogModel.isStartupComplete) {
            stage = 1
            catalogModel.setFilterMode(3)
        } else if (stage === 1 && catalogModel.rowCount() > 100) {
            stage = 2
            console.log("HARNESS google rows " + catalogModel.rowCount())
        } else if (stage === 2) {
            // Scrolls down 12 rows at a time, then back to the top.
            offset = offset >= 36 ? 0 : offset + 12
            pass += 1
            if (pass === 40) {
                stage = 3
                console.log("HARNESS done")
            }
        }
    }
    Grid {
        columns: 4
        visible: harness.stage >= 2
        Repeater {
            model: harness.stage >= 2 ? 24 : 0
            Image {
                required property int index
                width: 200
                height: 40
                asynchronous: true
                cache: false
                source: "image://fontspecimen/" + (harness.offset + index) + "?t=Hello&h=40&_p=" + harness.pass
            }
        }
    }
}
)QML";

size_t countOf(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

}  // namespace

TEST(OfflineProgram, EachFamilyIsTriedOnceAndOneNoticeIsShown)
{
    SilentHost host;
    const Installation inst;
    {
        QSettings settings(QStringLiteral("Kernova"), QStringLiteral("Kernova"));
        const std::pair<const char*, const char*> bases[] = {{"Google/MetadataBaseUrl", "/meta"},
                                                             {"Google/RawBaseUrl", "/raw"},
                                                             {"Google/CdnBaseUrl", "/cdn"},
                                                             {"Google/CssBaseUrl", "/css"},
                                                             {"Google/StaticBaseUrl", "/static"}};
        for (const auto& [key, path] : bases)
            settings.setValue(QLatin1String(key), host.base() + QLatin1String(path));
        settings.sync();
    }
    fs::create_directories(inst.dir() / "QML");
    {
        QFile doc(QString::fromStdString((inst.dir() / "QML" / "AppWindow.qml").string()));
        ASSERT_TRUE(doc.open(QIODevice::WriteOnly));
        doc.write(kHarness);
    }
    auto p = inst.start({"--live"});
    // The program's output is read as it comes, so a full pipe never holds
    // up its logger.
    const auto waitDraining = [&](const std::string& text, int timeoutMs) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < timeoutMs) {
            p->waitForReadyRead(100);
            p->readAll();
            if (inst.log().find(text) != std::string::npos)
                return true;
        }
        return false;
    };
    ASSERT_TRUE(waitDraining("HARNESS google rows ", 90000)) << inst.log();
    ASSERT_TRUE(waitDraining("HARNESS done", 120000)) << inst.log();
    p->readAll();
    Kernova::Test::quitAndExpectCleanExit(*p);

    const std::string log = inst.log();
    // Font files are asked for under /raw (then the /cdn mirror): one
    // attempt asks each address of the family once, and the network layer
    // repeats a request whose connection closed before any answer. Each
    // family's addresses are asked for in one attempt: every later card of
    // the family finds it paused.
    std::map<std::string, int> perAddress;
    std::set<std::string> families;
    for (const QString& target : host.targets()) {
        const bool fontFile = (target.startsWith("/raw/") || target.startsWith("/cdn/"))
                           && (target.endsWith(".ttf") || target.endsWith(".otf"));
        if (!fontFile)
            continue;
        ++perAddress[target.toStdString()];
        families.insert(target.section('/', -2, -2).toStdString());
    }
    ASSERT_FALSE(perAddress.empty()) << "no font file was asked for";
    for (const auto& [address, count] : perAddress)
        EXPECT_LE(count, 2) << address;
    std::cout << families.size() << " families tried, " << host.total() << " requests in all\n";

    EXPECT_EQ(countOf(log, "HARNESS toast failed You appear to be offline"), 1u) << log;
    EXPECT_LE(countOf(log, "HARNESS toast failed Failed to download"), 3u) << log;
    EXPECT_EQ(countOf(log, "HARNESS toast ok"), 0u);
    EXPECT_NE(log.find("no answer from the network"), std::string::npos);
}
