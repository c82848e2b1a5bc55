/*
 * Runs a table of Qt messages through routeQtMessage and checks, for each, whether it is dropped
 * or which level and exact text it yields. The calls use plain values, so no message handler is
 * installed and no log is read.
 */
#include "app/QtMessageRouting.h"

#include <gtest/gtest.h>

TEST(QtMessageRouting, LevelsPrefixesAndDrops)
{
    struct Case {
        const char* name;
        QtMsgType type;
        const char* category;
        const char* file;
        int line;
        const char* text;
        const char* level;  // nullptr: dropped
        const char* logged;
    };
    // Only warning and critical rows expect a location, cut to the bare file name:
    // "qrc:/Views/Grid.qml" with 42 ends in "(Grid.qml:42)", while the debug and fatal rows have a
    // file yet expect none. Near pairs pin the drop rules: a "width" binding loop is kept and a
    // "height" one dropped, and "undefined" matches by case.
    const Case cases[] = {
        {"debug", QtDebugMsg, "qml", "qrc:/A.qml", 3, "hello", "DEBUG", "[QML DEBUG] hello"},
        {"info", QtInfoMsg, "default", nullptr, 0, "note", "INFO", "[QML INFO] note"},
        {"info dropped", QtInfoMsg, "default", nullptr, 0, "OpenType support missing for Foo", nullptr, nullptr},
        {"warning with location", QtWarningMsg, "qml", "qrc:/Views/Grid.qml", 42, "Binding loop detected for property \"width\"",
         "WARN", "[KN-UI-0201] [QML WARN] Binding loop detected for property \"width\" (Grid.qml:42)"},
        {"height binding loop dropped", QtWarningMsg, "qml", "qrc:/Views/Grid.qml", 42,
         "Binding loop detected for property \"height\"", nullptr, nullptr},
        {"svg category dropped", QtWarningMsg, "qt.svg", nullptr, 0, "anything", nullptr, nullptr},
        {"undefined dropped", QtWarningMsg, "qml", nullptr, 0, "x is undefined!", nullptr, nullptr},
        {"Undefined with capital kept", QtWarningMsg, "qml", nullptr, 0, "x is Undefined!", "WARN",
         "[KN-UI-0201] [QML WARN] x is Undefined!"},
        {"provider failure dropped", QtWarningMsg, "qml", nullptr, 0, "Failed to get image from provider: x", nullptr, nullptr},
        {"tooltip dropped", QtWarningMsg, "qml", nullptr, 0,
         "ToolTip attached property must be attached to an object deriving from Item", nullptr, nullptr},
        {"critical with backslash path", QtCriticalMsg, "qml", "C:\\src\\QML\\AppWindow.qml", 7, "bad", "ERROR",
         "[KN-UI-0201] [QML CRITICAL] bad (AppWindow.qml:7)"},
        {"critical never dropped", QtCriticalMsg, "qt.svg", nullptr, 0, "x is undefined!", "ERROR",
         "[KN-UI-0201] [QML CRITICAL] x is undefined!"},
        {"fatal without location", QtFatalMsg, "qml", "a.qml", 1, "boom", "ERROR", "[KN-UI-0201] [QML FATAL] boom"},
    };
    for (const auto& c : cases) {
        const auto routed = routeQtMessage(c.type, c.category, c.file, c.line, QString::fromUtf8(c.text));
        // A dropped row has a null `logged` too, so it must not reach the comparisons below.
        if (!c.level) {
            EXPECT_FALSE(routed.has_value()) << c.name;
            continue;
        }
        // Stops the whole test, since the next lines dereference the optional.
        ASSERT_TRUE(routed.has_value()) << c.name;
        EXPECT_EQ(routed->level, c.level) << c.name;
        EXPECT_EQ(routed->text, c.logged) << c.name;
    }
}
