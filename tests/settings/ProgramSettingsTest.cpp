// The real program reads a settings store in which every key holds a value
// other than its default, and leaves it exactly as it was after an orderly
// quit.
#include "tests/app/ProgramProcess.h"

#include <QSettings>
#include <QStringList>
#include <gtest/gtest.h>

namespace {

// The log line that marks the end of the start-up. It must match the program's text word for word,
// or the wait below runs out.
constexpr const char* kPresented = "Main application window presented to user smoothly.";

// Reads the whole store into a map of texts. An INI file does not keep value types, so a bool that
// was written comes back as "false"; comparing texts avoids differences that are only in type.
// Added, lost and changed keys all make two maps unequal.
QVariantMap storeContents()
{
    QSettings settings(Kernova::Test::programSettingsFile(), QSettings::IniFormat);
    // Picks up what another process has written to the file since it was last read.
    settings.sync();
    QVariantMap out;
    for (const QString& key : settings.allKeys())
        out.insert(key, settings.value(key).toString());
    return out;
}

TEST(ProgramSettings, EveryStoredValueSurvivesARestartUnchanged)
{
    // The quotes and commas in this value need escaping in an INI file, so it also tests that such
    // a text survives being read and written.
    const QString customJson = QStringLiteral(
        R"({"name":"Ink","colors":{"canvas":"#101418","surface":"#1a2028","border":"#2a3340",)"
        R"("text":"#e8eef4","textMuted":"#8894a0","accent":"#0284c7"}})");
    {
        // The inner block ends this writer before the program starts, so that the two do not hold
        // the store at the same time.
        QSettings settings(Kernova::Test::programSettingsFile(), QSettings::IniFormat);
        settings.clear();
        const std::pair<const char*, QVariant> values[] = {
            {"Performance/ScrollSpeed", 3.0},
            {"Performance/SmoothScrolling", false},
            {"Performance/MemoryCacheLimitMb", 200},
            {"Storage/AutoClearGoogleCacheOnExit", false},
            {"General/EnableGoogleFonts", false},
            {"Activation/PersistentRestore", false},
            {"Activation/DeactivateOnExit", false},
            {"Activation/CloseToTray", false},
            {"Activation/DefaultDuration", "4h"},
            {"Activation/MissingFontNotificationMode", "none"},
            {"Activation/AutoActivateDocFonts", true},
            {"Activation/WindowsStartupHelper", false},
            {"Theme/Mode", "dark"},
            {"Theme/CustomJson", customJson},
            {"Theme/QuickLightName", "Pinky"},
            {"Theme/QuickLightJson", customJson},
            {"Theme/QuickDarkName", "Tokyo Night"},
            {"Theme/QuickDarkJson", customJson},
            {"Appearance/ShowSidebarGreeting", false},
            {"General/DefaultPreviewSize", 96},
            {"Update/LatestVersion", "1.0.0"},
            {"Update/LastCheckedEpoch", 1700000000},
            {"CloudSync/Enabled", false},
            {"CloudSync/LastSyncedTime", "2026-01-01 10:00"},
            {"CloudSync/LastSyncedDevice", "studio"},
            {"CloudSync/LastSyncedChecksum", "abc"},
            {"CloudSync/LastSyncedFingerprint", "def"},
            {"CloudSync/LastSyncedSnapshotId", 7},
        };
        for (const auto& [key, value] : values)
            settings.setValue(QLatin1String(key), value);
        settings.sync();
        // Catches a key listed twice, which would overwrite its first value and leave fewer than
        // 28, and anything left over after clear().
        ASSERT_EQ(settings.allKeys().size(), 28);
    }
    // The test's own connector port, which the program start would add.
    Kernova::Test::Installation::chooseConnectorPort();
    // Taken after the port was chosen, so the port is part of both snapshots and does not count as
    // a change.
    const QVariantMap before = storeContents();

    const Kernova::Test::Installation inst;
    auto p = inst.start();
    // Quitting before the window is up would test an interrupted start instead of an orderly run.
    ASSERT_TRUE(inst.waitForLog(kPresented)) << inst.log();
    Kernova::Test::quitAndExpectCleanExit(*p);
    // Read after the exit, so messages from the shutdown are covered too.
    const std::string log = inst.log();
    EXPECT_EQ(log.find("[ERROR]"), std::string::npos) << log;
    EXPECT_EQ(log.find("[QML WARN] qrc:"), std::string::npos) << "the documents load cleanly\n" << log;

    EXPECT_EQ(storeContents(), before);
}

}  // namespace
