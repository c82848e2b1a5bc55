#pragma once

// The real program with no network: its Google Fonts hosts point at a host
// that hangs up on every request without an answer. A window document of
// its own (--live) shows the Google view's specimens the way the cards ask
// for them, scrolling through the catalogue, coming back to the first rows
// again and again and searching now and then; it logs every download
// message the catalogue sends. Shared by the short program test and the
// long offline run in bench/.
#include "tests/app/ProgramProcess.h"
#include "tests/google/SilentHost.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSettings>

#include <map>
#include <set>
#include <string>

namespace Kernova::Test {

// What one offline run asked the network for and told the user.
struct OfflineRunCounts {
    std::map<std::string, int> perAddress;  // font file address -> requests
    std::set<std::string> families;         // folders of the files asked for
    std::map<std::string, int> attempts;    // family -> download attempts the log names
    int requests = 0;                       // every request the host saw
    size_t offlineNotices = 0;
    size_t downloadFailures = 0;
    size_t successToasts = 0;
    bool noAnswerLogged = false;
    std::string log;
};

inline size_t countOccurrences(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// The harness steps every 700 ms; `passes` scroll steps follow the moment
// the Google rows are there.
inline QByteArray offlineHarness(int passes, bool search)
{
    QByteArray doc = R"QML(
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
    readonly property var searches: ["", "sans", "", "mono", "", "serif", "", "display"]

    Connections {
        target: App.catalogModel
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
        if (stage === 0 && App.catalogModel.isStartupComplete) {
            stage = 1
            App.catalogModel.setFilterMode(3)
        } else if (stage === 1 && App.catalogModel.rowCount() > 100) {
            stage = 2
            console.log("HARNESS google rows " + App.catalogModel.rowCount())
        } else if (stage === 2) {
            // Scrolls down 12 rows at a time, then back to the top; with
            // searching, every tenth step types another search.
            offset = offset >= 36 ? 0 : offset + 12
            pass += 1
            if (@SEARCH@ && pass % 10 === 0)
                App.catalogModel.searchQuery = searches[(pass / 10) % searches.length]
            if (pass === @PASSES@) {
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
    doc.replace("@PASSES@", QByteArray::number(passes));
    doc.replace("@SEARCH@", search ? "true" : "false");
    return doc;
}

// Runs the program offline for `passes` harness steps and counts what it
// asked for and showed. Fails the calling test on a missed step.
inline void runOffline(int passes, bool search, int runTimeoutMs, OfflineRunCounts& counts)
{
    namespace fs = std::filesystem;
    SilentHost host;
    const Installation inst;
    {
        QSettings settings(Kernova::Test::programSettingsFile(), QSettings::IniFormat);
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
        doc.write(offlineHarness(passes, search));
    }
    auto p = inst.start({"--live"});
    ASSERT_TRUE(inst.waitForLog("HARNESS google rows ")) << inst.log();
    // A long run keeps logging; it may last as long as it was given.
    ASSERT_TRUE(inst.waitForLogWhere(
        [](const std::string& log) { return log.find("HARNESS done") != std::string::npos; }, "the last step",
        Limits::kSilenceMs, std::max<qint64>(runTimeoutMs, Limits::kWorkMs)))
        << inst.log();
    quitAndExpectCleanExit(*p);

    counts.log = inst.log();
    // Font files are asked for under /raw (then the /cdn mirror).
    for (const QString& target : host.targets()) {
        const bool fontFile = (target.startsWith("/raw/") || target.startsWith("/cdn/"))
                           && (target.endsWith(".ttf") || target.endsWith(".otf"));
        if (!fontFile)
            continue;
        ++counts.perAddress[target.toStdString()];
        counts.families.insert(target.section('/', -2, -2).toStdString());
    }
    counts.requests = host.total();
    const std::string started = "Worker started downloading '";
    for (size_t at = counts.log.find(started); at != std::string::npos; at = counts.log.find(started, at + 1)) {
        const size_t from = at + started.size();
        const size_t to = counts.log.find('\'', from);
        if (to != std::string::npos)
            ++counts.attempts[counts.log.substr(from, to - from)];
    }
    counts.offlineNotices = countOccurrences(counts.log, "HARNESS toast failed You appear to be offline");
    counts.downloadFailures = countOccurrences(counts.log, "HARNESS toast failed Failed to download");
    counts.successToasts = countOccurrences(counts.log, "HARNESS toast ok");
    counts.noAnswerLogged = counts.log.find("no answer from the network") != std::string::npos;
}

}  // namespace Kernova::Test
