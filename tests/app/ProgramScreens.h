#pragma once
// What the program tests on a display share: a catalogue stored through the
// real parser before the start, pictures of the screen once they settle,
// clicks through xdotool and the settings file.
#include "db/FontDatabase.h"
#include "fontfile/FontFileParser.h"
#include "tests/app/ProgramProcess.h"
#include "tests/catalog/ScreenGrab.h"
#include "tests/support/WaitFor.h"

#include <QImage>
#include <QProcess>
#include <QSettings>
#include <QStringList>

#include <filesystem>
#include <string>
#include <vector>

namespace Kernova::Test {

// The catalogue's data folder under the test's XDG data home.
inline std::filesystem::path catalogueFolder()
{
    return std::filesystem::path(std::getenv("XDG_DATA_HOME")) / "Kernova" / "ViroRizoduz";
}

// Stores `fonts` (files on disk) through the real parser; false on any failure.
inline bool storeFonts(const std::vector<std::filesystem::path>& fonts)
{
    std::filesystem::create_directories(catalogueFolder());
    Kernova::FontDatabase db(catalogueFolder());
    if (!db.initialize())
        return false;
    std::vector<Kernova::CachedFontEntry> entries;
    for (const auto& font : fonts) {
        Kernova::CachedFontEntry entry;
        if (!Kernova::parseFontFile(font.string(), entry.info))
            return false;
        entry.fileSize = static_cast<int64_t>(std::filesystem::file_size(font));
        entry.lastWriteTime = 1;
        entries.push_back(std::move(entry));
    }
    const bool ok = db.putBatch(entries);
    db.close();
    return ok;
}

inline void setSetting(const char* key, const QVariant& value)
{
    QSettings settings(programSettingsFile(), QSettings::IniFormat);
    settings.setValue(QString::fromLatin1(key), value);
    settings.sync();
}

// The screen once two grabs in a row agree and show something; bounded.
inline QImage settledScreen(const std::filesystem::path& file, int limitMs = Limits::kSettleMs)
{
    std::filesystem::create_directories(file.parent_path());
    return grabSettledScreen(file, limitMs);
}

inline bool xdotool(const QStringList& args)
{
    QProcess tool;
    tool.start(QStringLiteral("xdotool"), args);
    return tool.waitForFinished(Limits::kToolMs) && tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
}

// A left click at (x, y) of the screen; `point` may be overridden by the
// environment variable `envName` ("x y"), for a display of another size.
inline bool clickAt(const char* envName, int x, int y)
{
    if (const char* v = std::getenv(envName)) {
        const QStringList parts = QString::fromLatin1(v).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (parts.size() == 2) {
            x = parts[0].toInt();
            y = parts[1].toInt();
        }
    }
    // The pointer is moved and the move has reached the display before the
    // press, so the control under it has seen the pointer arrive.
    // (A move onto the point where the pointer already is never completes,
    // so it first steps one pixel aside.)
    return xdotool({QStringLiteral("mousemove"), QString::number(x + 1), QString::number(y)})
           && xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(x), QString::number(y)})
           && xdotool({QStringLiteral("click"), QStringLiteral("1")});
}

// Mean luminance (0..255) of the middle third of a picture.
inline double middleLuminance(const QImage& image)
{
    double sum = 0;
    int n = 0;
    for (int y = image.height() / 3; y < image.height() * 2 / 3; y += 9)
        for (int x = image.width() / 3; x < image.width() * 2 / 3; x += 9) {
            const QRgb p = image.pixel(x, y);
            sum += 0.2126 * qRed(p) + 0.7152 * qGreen(p) + 0.0722 * qBlue(p);
            ++n;
        }
    return n > 0 ? sum / n : 0;
}

inline void expectCleanProgramLog(const std::string& log)
{
    EXPECT_EQ(log.find("[QML WARN]"), std::string::npos) << log;
    EXPECT_EQ(log.find("[QML CRITICAL]"), std::string::npos) << log;
}

}  // namespace Kernova::Test
