#pragma once
// A program test's hands in the window: the source views copied beside the
// program (--live) with a harness item added to the main window. The harness
// reads the commands the test appends to a file, one a line, and answers
// each in the log ("HARNESS <n> <answer>"); the test clicks and types with
// xdotool as a user does.
#include "tests/app/ProgramScreens.h"

#include <QElapsedTimer>
#include <QStringList>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

namespace Kernova::Test {

// What every harness item holds, put where its text says @BASICS@ (just
// after its `id: harness`): the timer that reads the commands, the loop that
// answers them in the log through the item's own `run(words)`, and finding
// an item by its objectName in the window or its popups.
inline constexpr const char* kHarnessBasics = R"QML(        property int done: 0
        Timer {
            interval: 100
            repeat: true
            running: true
            onTriggered: harness.poll()
        }
        function findIn(item, name) {
            if (!item)
                return null
            if (item.objectName === name)
                return item
            for (var i = 0; i < item.children.length; ++i) {
                var found = findIn(item.children[i], name)
                if (found)
                    return found
            }
            return null
        }
        function find(name) {
            return findIn(rootWindow.contentItem, name) || findIn(harness.Overlay.overlay, name)
        }
        function shown(item) {
            for (var p = item; p; p = p.parent) {
                if (!p.visible)
                    return false
            }
            return true
        }
        function poll() {
            var request = new XMLHttpRequest()
            request.open("GET", "file://@COMMANDS@", false)
            request.send(null)
            var lines = request.responseText.split("\n")
            while (done < lines.length && lines[done].length > 0) {
                var answer = run(lines[done].split(" "))
                done += 1
                console.log("HARNESS " + done + " " + answer)
            }
        }
)QML";

// The source views copied beside the program, with `harnessQml` (which
// holds @BASICS@ and reads the file @COMMANDS@ names) added to the main
// window before its last closing brace.
inline bool copyViews(const std::filesystem::path& to, const std::filesystem::path& commands, const char* harnessQml)
{
    const std::filesystem::path from = KERNOVA_VIEWS_SOURCE;
    std::error_code ec;
    std::filesystem::copy(from, to, std::filesystem::copy_options::recursive, ec);
    if (ec)
        return false;
    std::ifstream in(to / "AppWindow.qml");
    std::string doc((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    const size_t last = doc.rfind('}');
    if (last == std::string::npos)
        return false;
    std::string harness = harnessQml;
    const size_t basics = harness.find("@BASICS@\n");
    if (basics != std::string::npos)
        harness.replace(basics, 9, kHarnessBasics);
    harness = std::regex_replace(harness, std::regex("@COMMANDS@"), commands.string());
    doc.insert(last, harness);
    std::ofstream out(to / "AppWindow.qml", std::ios::trunc);
    out << doc;
    return bool(out);
}

class Harness {
public:
    // `logFrom`: where the log of this run of the program begins (a program
    // started again appends to the same log, and its answers count from 1).
    Harness(const Installation& inst, std::filesystem::path commands, size_t logFrom = 0)
        : m_inst(inst), m_commands(std::move(commands)), m_logFrom(logFrom)
    {
        std::ofstream(m_commands, std::ios::trunc);
    }
    // Sends one command and returns its answer ("" when none came).
    std::string ask(const std::string& command)
    {
        {
            std::ofstream out(m_commands, std::ios::app);
            out << command << "\n";
        }
        const std::string marker = "HARNESS " + std::to_string(++m_sent) + " ";
        if (!m_inst.waitForLog(marker, m_logFrom))
            return {};
        const std::string log = m_inst.log();
        const size_t at = log.find(marker, m_logFrom) + marker.size();
        return log.substr(at, log.find('\n', at) - at);
    }
    // Asks `command` until `accept(answer)` (what a click or a key press
    // has not changed yet, keys typed reaching the window one by one); the
    // last answer is returned once the program has not accepted it for
    // Limits::kAnswerMs. Each answer takes one turn of the harness's timer.
    template <class Accept>
    std::string askUntilAccepted(const std::string& command, Accept accept)
    {
        QElapsedTimer clock;
        clock.start();
        std::string answer = ask(command);
        bool accepted = accept(answer);
        while (!answer.empty() && !accepted && clock.elapsed() < Limits::kAnswerMs) {
            answer = ask(command);
            accepted = accept(answer);
        }
        if (!accepted)
            m_inst.report("asking \"" + command + "\" (last answer \"" + answer + "\")");
        m_lastAccepted = accepted;
        return answer;
    }
    std::string askUntilNot(const std::string& command, const std::string& unwanted)
    {
        return askUntilAccepted(command, [&](const std::string& a) { return a != unwanted; });
    }
    std::string askUntil(const std::string& command, const std::string& wanted)
    {
        return askUntilAccepted(command, [&](const std::string& a) { return a == wanted; });
    }
    // Clicks the middle of the control named `name` once it is shown and
    // still: two answers in a row give the same place, size and opacity (a
    // drawer slides in, a popup grows and fades in). False when it never is.
    bool click(const std::string& name)
    {
        std::string last;
        const std::string place = askUntilAccepted("at " + name, [&](const std::string& a) {
            const bool still = a != "missing" && a == last;
            last = a;
            return still;
        });
        const QStringList at = QString::fromStdString(place).split(QLatin1Char(' '));
        return m_lastAccepted && at.size() >= 2 && clickAt("KERNOVA_UNUSED_POINT", at[0].toInt(), at[1].toInt());
    }

private:
    const Installation& m_inst;
    std::filesystem::path m_commands;
    size_t m_logFrom = 0;
    int m_sent = 0;
    bool m_lastAccepted = false;
};

}  // namespace Kernova::Test
